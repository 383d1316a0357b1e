#include "app/FrameAccelerators.h"

#include "app/FrameCommandIds.h"
#include "app/FrameMenuTable.h"
#include "ui/controls/CmdUI.h"

#include <QApplication>
#include <QKeyEvent>
#include <QAbstractSpinBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <map>

namespace {

// Shift, Ctrl, Alt and Meta only: the keypad flag does not make another key.
QKeyCombination Normalised(QKeyCombination key)
{
    const Qt::KeyboardModifiers kept = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    return QKeyCombination(key.keyboardModifiers() & kept, key.key());
}

const std::map<int, int>& KeyTable()
{
    static const std::map<int, int> table = [] {
        std::map<int, int> keys;
        for (const FrameAccelerator& entry : CFrameMenuTable::Accelerators()) {
            const QKeySequence sequence = QKeySequence::fromString(QString::fromLatin1(entry.keys),
                                                                   QKeySequence::PortableText);
            if (sequence.count() == 1)
                keys.emplace(Normalised(sequence[0]).toCombined(), entry.commandId);
        }
        return keys;
    }();
    return table;
}

bool IsTextField(const QObject* watched)
{
    return qobject_cast<const QLineEdit*>(watched) || qobject_cast<const QTextEdit*>(watched)
           || qobject_cast<const QPlainTextEdit*>(watched) || qobject_cast<const QAbstractSpinBox*>(watched);
}

// A text field keeps the keys of the window's editing commands (Ctrl+A
// selects its text, not the album's thumbnails). The window's other keys stay
// the window's even where the platform binds them to editing as well: under
// the X11 bindings Ctrl+D deletes a character, but here it switches users.
bool IsEditingCommand(int command)
{
    return command == ID_SELECT_ALL || command == ID_EDIT_COPY || command == ID_EDIT_CUT
           || command == ID_EDIT_PASTE || command == ID_EDIT_UNDO;
}

} // namespace

CFrameAccelerators::CFrameAccelerators(QWidget& window, ICommandTarget& target)
    : QObject(&window), m_window(window), m_target(target)
{
    qApp->installEventFilter(this);
}

CFrameAccelerators::~CFrameAccelerators()
{
    qApp->removeEventFilter(this);
}

int CFrameAccelerators::CommandForKey(QKeyCombination key)
{
    const auto found = KeyTable().find(Normalised(key).toCombined());
    return found == KeyTable().end() ? 0 : found->second;
}

bool CFrameAccelerators::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != &m_window)
        return false;
    auto* const keyEvent = static_cast<QKeyEvent*>(event);
    const int command = CommandForKey(keyEvent->keyCombination());
    if (command == 0 || (IsTextField(watched) && IsEditingCommand(command))
        || !CFrameMenuTable::IsCommandEnabled(m_target, command))
        return false;
    // Claiming the override keeps the key from every shortcut (the menu
    // bar's mnemonics among them); the key press that follows sends the command.
    keyEvent->accept();
    if (type == QEvent::KeyPress)
        (void)m_target.OnCommand(command);
    return true;
}
