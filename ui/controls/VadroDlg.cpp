/*
 * Builds a dialog from its template and routes the commands of its controls by id. The constructor
 * only looks up the template and makes a hidden banner; InitDialog, at the latest on the first
 * show, creates the items and then runs OnInitDialog, which moves them down to make room for the
 * banner. A click goes through OnCommand to the registered handler, with built-in answers for IDOK
 * and IDCANCEL. Update passes over buttons and menus wrap each one in a CCmdUI, offer it to its
 * update handler and otherwise enable it by whether a command handler exists. The banner text must
 * be set before initialisation for the banner to appear.
 */
#include "ui/controls/VadroDlg.h"

#include "ui/controls/DialogBanner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/GroupFrame.h"
#include "ui/controls/MaskedPixmap.h"
#include "ui/controls/ResourceText.h"
#include "ui/controls/TreeListCtrl.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QChildEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <vector>

namespace {

// Tries the kinds of control that have a plain text; a control of another kind keeps what it
// shows.
void SetItemText(QWidget& item, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(&item))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(&item))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(&item))
        edit->setText(text);
}

bool IsInputEvent(QEvent::Type type)
{
    // Entering a control and showing one count as input too, while moves of the pointer within a
    // control do not.
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Enter:
    case QEvent::Show:
        return true;
    default:
        return false;
    }
}

// A static's text without its mnemonic marks: "&&" shows as "&", the "&"
// before a mnemonic not at all.
QString WithoutMnemonics(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps onto the character after the mark and copies it unexamined, so the second "&" of a
        // pair is not taken for a new mark: "Cut && &Paste" gives "Cut & Paste". A single "&" at
        // the very end has nothing to mark and stays.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

int MenuCommandId(const QAction& action)
{
    // An action without a number in its data yields 0, which OnInitMenuPopup takes as having no
    // command.
    return action.data().toInt();
}

} // namespace

// Dialogs are opened from every layer, most of them before or outside the
// frame that holds the application's theme, so the dialog base alone takes
// the process's theme and hands it to what the dialog makes.
CVadroDlg::CVadroDlg(int templateId, QWidget* parent)
    : QDialog(parent), m_theme(GetUiTheme()), m_template(FindDialogTemplate(templateId)),
      m_banner(new CDialogBanner(m_theme, this))
{
    // A child hidden explicitly stays hidden when its parent is shown, so the banner appears only
    // if OnInitDialog shows it.
    m_banner->hide();
}

CVadroDlg::CVadroDlg(int templateId, QWidget* parent, const QString& bannerText, int bannerBitmapId)
    : CVadroDlg(templateId, parent)
{
    m_banner->SetText(bannerText);
    if (bannerBitmapId != 0)
        m_banner->SetBitmap(bannerBitmapId);
}

CVadroDlg::CVadroDlg(int templateId, QWidget* parent, unsigned bannerTextId, int bannerBitmapId)
    : CVadroDlg(templateId, parent)
{
    m_banner->SetText(bannerTextId != 0 ? LoadResourceText(bannerTextId) : QString());
    m_banner->SetBitmap(bannerBitmapId);
}

CVadroDlg::~CVadroDlg()
{
    // The filter sits on the application, not on the dialog, so it is taken off here. The idle
    // connection has the dialog as its context and ends with it.
    if (m_idleUpdate)
        qApp->removeEventFilter(this);
}

void CVadroDlg::InitDialog()
{
    if (m_initialized)
        return;
    // Set before the work starts, so that a show or a second call made from within OnInitDialog
    // returns at once instead of making the items twice. CreateItems and OnInitDialog reach
    // virtual methods, which a call from the constructor would run in their base versions.
    m_initialized = true;
    CreateItems();
    (void)OnInitDialog();
}

void CVadroDlg::CreateItems()
{
    if (m_template == nullptr)
        return;
    setWindowTitle(QString::fromStdString(m_template->caption));
    const QRect client = DialogUnitsToPixels(0, 0, m_template->cx, m_template->cy);
    resize(client.size());
    // A static's mnemonic moves the focus to the next control that takes it,
    // as on Windows; the label shows it as Qt does only with that buddy.
    std::vector<QLabel*> awaitingBuddy;
    for (const DlgItemTemplate& item : m_template->items) {
        QWidget* control = CreateDlgItem(item);
        // Null means that this template entry gets no control, as for custom items unless a
        // derived dialog makes one.
        if (control == nullptr)
            continue;
        auto* const label = qobject_cast<QLabel*>(control);
        if (label != nullptr && item.kind == DlgItemKind::Static && label->text().contains(u'&')) {
            awaitingBuddy.push_back(label);
        } else if ((control->focusPolicy() & Qt::TabFocus) != 0) {
            // Several labels in a row may be waiting, and they all get the same buddy. Template
            // order therefore decides which control a mnemonic reaches.
            for (QLabel* const waiting : awaitingBuddy)
                waiting->setBuddy(control);
            awaitingBuddy.clear();
        }
        // Hands the control over to the dialog, which deletes it. Changing the parent hides a
        // widget, and the position is relative to the parent, so the geometry and the show must
        // come afterwards.
        control->setParent(this);
        SetDlgCtrlID(*control, item.id);
        control->setGeometry(DialogUnitsToPixels(item.x, item.y, item.cx, item.cy));
        control->show();
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            const int id = item.id;
            connect(button, &QAbstractButton::clicked, this, [this, id] { (void)OnCommand(id); });
        }
    }
    // These labels found no control to lead to. Without a buddy, Qt would paint the "&" itself.
    for (QLabel* const label : awaitingBuddy)
        label->setText(WithoutMnemonics(label->text()));
}

// Returns a control without a parent, id or position; CreateItems supplies these, so an override
// has to set up only the control itself.
QWidget* CVadroDlg::CreateDlgItem(const DlgItemTemplate& item)
{
    const QString text = QString::fromStdString(item.text);
    switch (item.kind) {
    case DlgItemKind::Static: {
        auto* label = new QLabel(text);
        // Otherwise the label guesses the format, and a text that looks like markup would be shown
        // as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case DlgItemKind::Icon: {
        auto* icon = new QLabel;
        // The art's key colour lets the dialog show round the picture.
        icon->setPixmap(LoadMaskedPixmap(QStringLiteral(":/icons/%1.png").arg(item.resourceId)));
        return icon;
    }
    case DlgItemKind::Frame: {
        auto* frame = new QFrame;
        frame->setFrameShape(QFrame::HLine);
        frame->setFrameShadow(QFrame::Sunken);
        return frame;
    }
    case DlgItemKind::PushButton:
        return new QPushButton(text);
    case DlgItemKind::OwnerDrawButton: {
        auto* button = new CVadroButton(m_theme, 1);
        button->setText(text);
        return button;
    }
    case DlgItemKind::CheckBox:
        return new QCheckBox(text);
    case DlgItemKind::Edit:
        return new QLineEdit(text);
    case DlgItemKind::Custom:
        return nullptr;
    case DlgItemKind::TreeList: {
        if (!IsTreeListClassRegistered())
            return nullptr;
        // A plain white area that takes the item's id and rectangle. A bare child widget paints no
        // background of its own, so the palette colour shows only with auto-fill on.
        auto* placeholder = new QWidget;
        placeholder->setAutoFillBackground(true);
        QPalette colours = placeholder->palette();
        colours.setColor(QPalette::Window, Qt::white);
        placeholder->setPalette(colours);
        return placeholder;
    }
    case DlgItemKind::RadioButton: {
        // Windows groups radio buttons by WS_GROUP, not by parent: the
        // owner of the group ticks and clears them itself.
        auto* radio = new QRadioButton(text);
        radio->setAutoExclusive(false);
        return radio;
    }
    case DlgItemKind::ComboBox:
        return new QComboBox;
    case DlgItemKind::DatePicker: {
        auto* date = new QDateEdit;
        date->setCalendarPopup(true);
        return date;
    }
    case DlgItemKind::GroupBox:
        return MakeGroupFrame(text);
    }
    return nullptr;
}

QWidget* CVadroDlg::MakeGroupFrame(const QString& caption) const
{
    auto* frame = new CGroupFrame(m_theme.GetColor(22), m_theme.GetColor(24), m_theme.GetColor(25));
    frame->setText(caption);
    return frame;
}

bool CVadroDlg::OnInitDialog()
{
    // Without a text the dialog keeps its template size and GetBanner goes on returning null.
    if (m_banner->Text().isEmpty())
        return true;
    const int height = CDialogBanner::kHeight;
    resize(width(), this->height() + height);
    // Moves the direct children that exist by now. A control that a derived dialog adds after this
    // call must allow for the banner itself. Child windows are left out, as their positions are
    // not relative to the dialog.
    for (QObject* object : children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child != nullptr && child != m_banner && !child->isWindow())
            child->move(child->pos() + QPoint(0, height));
    }
    m_banner->setGeometry(0, 0, width(), height);
    m_banner->show();
    // From here on resizeEvent keeps the banner as wide as the dialog, and GetBanner returns it.
    m_bannerCreated = true;
    return true;
}

void CVadroDlg::SetBannerText(const QString& text)
{
    m_banner->SetText(text);
    // After initialisation a new text only repaints a banner that is already there; it does not
    // create one.
    if (m_bannerCreated)
        m_banner->update();
}

const QString& CVadroDlg::GetBannerText() const
{
    return m_banner->Text();
}

CDialogBanner* CVadroDlg::GetBanner() const
{
    return m_bannerCreated ? m_banner : nullptr;
}

void CVadroDlg::SetIdleUpdateUI(bool on)
{
    // Keeps installing and removing in pairs. Turning it on twice would add a second idle
    // connection and lose the handle to the first.
    if (on == m_idleUpdate)
        return;
    m_idleUpdate = on;
    // The dialog sees the input of its controls before they do, and updates
    // them again whenever the thread runs out of events, so that they follow
    // what changes without any input (a folder that appears or goes).
    if (on) {
        qApp->installEventFilter(this);
        // The signal comes just before the event loop goes to sleep, and it belongs to the
        // dispatcher of the calling thread.
        m_idleConnection = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                                   this, [this] {
                                       if (isVisible())
                                           UpdateDialogControls(true);
                                   });
    } else {
        qApp->removeEventFilter(this);
        disconnect(m_idleConnection);
    }
}

bool CVadroDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The application-wide filter sees the events of every object in the thread, so those outside
    // this dialog are sorted out here. A child dialog does not count either, since isAncestorOf
    // stops at window borders.
    if (m_idleUpdate && isVisible() && IsInputEvent(event->type())) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget != nullptr && (widget == this || isAncestorOf(widget)))
            UpdateDialogControls(true);
    }
    return QDialog::eventFilter(watched, event);
}

void CVadroDlg::EnableDlgItem(int id, bool enable)
{
    if (QWidget* item = GetDlgItem(*this, id))
        item->setEnabled(enable);
}

void CVadroDlg::ShowDlgItem(int id, bool show)
{
    if (QWidget* item = GetDlgItem(*this, id))
        item->setVisible(show);
}

QRect CVadroDlg::GetDlgItemRect(int id) const
{
    const QWidget* item = GetDlgItem(*this, id);
    return item != nullptr ? item->geometry() : QRect();
}

void CVadroDlg::MoveDlgItem(int id, const QRect& rect)
{
    if (QWidget* item = GetDlgItem(*this, id))
        item->setGeometry(rect);
}

void CVadroDlg::OffsetDlgItem(int id, int dx, int dy)
{
    if (QWidget* item = GetDlgItem(*this, id))
        item->move(item->pos() + QPoint(dx, dy));
}

void CVadroDlg::FitDlgItemText(const QString& text, int id, int& dx, int& dy)
{
    // For an unknown item dx and dy keep the values the caller passed in, so they should be
    // initialised.
    QWidget* item = GetDlgItem(*this, id);
    if (item == nullptr)
        return;
    const QRect rect = item->geometry();
    // Wrapped at the item's width: the height follows the lines, the width
    // the longest line (wider only when one word does not fit).
    const QRect measured = QFontMetrics(item->font())
                               .boundingRect(QRect(rect.left(), rect.top(), rect.width(), 0),
                                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    // An item of 100 by 20 whose text wraps to 90 by 39 gives dx 0 and dy 19: the dialog gets 19
    // pixels taller and the item becomes 90 by 39. Items below are not moved; dx and dy let the
    // caller do that.
    dx = std::max(0, measured.width() - rect.width());
    dy = std::max(0, measured.height() - rect.height());
    resize(width() + dx, height() + dy);
    item->setGeometry(QRect(rect.topLeft(), measured.size()));
    SetItemText(*item, text);
}

void CVadroDlg::OnCommandId(int id, std::function<void()> handler)
{
    // A second registration for the same id replaces the first.
    m_commands[id] = std::move(handler);
}

void CVadroDlg::OnUpdateCommandId(int id, std::function<void(CCmdUI&)> handler)
{
    m_updates[id] = std::move(handler);
}

bool CVadroDlg::OnCommand(int id)
{
    // Registered handlers come first, so one for IDOK or IDCANCEL replaces the built-in closing
    // and must call accept or reject itself if the dialog is to close.
    if (const auto found = m_commands.find(id); found != m_commands.end()) {
        found->second();
        return true;
    }
    if (id == IDOK) {
        accept();
        return true;
    }
    if (id == IDCANCEL) {
        reject();
        return true;
    }
    return false;
}

bool CVadroDlg::OnUpdateCommand(CCmdUI& cmdUI)
{
    const auto found = m_updates.find(cmdUI.GetID());
    // False tells the update passes to fall back on whether a command handler exists.
    if (found == m_updates.end())
        return false;
    found->second(cmdUI);
    return true;
}

bool CVadroDlg::HasCommandHandler(int id) const
{
    // OnCommand answers these two ids without registration; leaving them out here would grey an OK
    // button that works.
    return m_commands.contains(id) || id == IDOK || id == IDCANCEL;
}

void CVadroDlg::UpdateDialogControls(bool disableIfNoHandler)
{
    // Only direct children are visited, so a button inside another container is not updated.
    for (QObject* object : children()) {
        auto* button = qobject_cast<QAbstractButton*>(object);
        if (button == nullptr)
            continue;
        const int id = GetDlgCtrlID(*button);
        if (id == 0 || id == IDC_STATIC)
            continue;
        CCmdUI cmdUI(id, button, nullptr);
        // Check boxes and radio buttons work by themselves: none is disabled
        // for want of a handler.
        if (!OnUpdateCommand(cmdUI) && disableIfNoHandler && !button->isCheckable())
            cmdUI.Enable(HasCommandHandler(id));
    }
}

void CVadroDlg::OnInitMenuPopup(QMenu& popup)
{
    // The list is read again on each round because an update handler may change the menu.
    for (qsizetype index = 0; index < popup.actions().size(); ++index) {
        QAction* action = popup.actions().at(index);
        if (action->isSeparator())
            continue;
        int id = MenuCommandId(*action);
        if (QMenu* sub = action->menu()) {
            // A sub-menu follows the state of its first item's command.
            const QList<QAction*> subActions = sub->actions();
            // An empty sub-menu, or one that starts with a further sub-menu, has no command to
            // follow and keeps its state.
            if (subActions.isEmpty() || subActions.front()->menu() != nullptr)
                continue;
            id = MenuCommandId(*subActions.front());
        }
        if (id == 0)
            continue;
        const qsizetype countBefore = popup.actions().size();
        CCmdUI cmdUI(id, nullptr, action);
        if (!OnUpdateCommand(cmdUI))
            cmdUI.Enable(HasCommandHandler(id));
        if (popup.actions().size() < countBefore) {
            // The handler removed items: go on after the last one with this id.
            const QList<QAction*> now = popup.actions();
            // Starting one before the current place covers the case that no item with the id is
            // left, since the next item has then slid into this place. With ids 5, 7, 7, 7, 9 at
            // index 1, a handler that leaves 5, 7, 9 gives last = 1, and one that leaves 5, 9
            // gives last = 0; the loop goes on at 9 both times.
            qsizetype last = index - 1;
            for (qsizetype i = 0; i < now.size(); ++i) {
                if (MenuCommandId(*now.at(i)) == id)
                    last = i;
            }
            index = last;
        }
    }
}

std::optional<QBrush> CVadroDlg::OnCtlColorButton(QWidget& button)
{
    // The same theme index that paintEvent fills the dialog with, so skinned buttons are offered
    // the dialog's background.
    if (dynamic_cast<CVadroButton*>(&button) != nullptr)
        return m_theme.GetBrush(22);
    return std::nullopt;
}

void CVadroDlg::ApplyStaticColours(QWidget& control) const
{
    // Labels and links keep their own colours; other statics draw in the
    // dialog's text colour on its background.
    if (qobject_cast<QLabel*>(&control) == nullptr || KeepsOwnColours(control))
        return;
    QPalette palette = control.palette();
    palette.setColor(QPalette::WindowText, m_theme.GetColor(23));
    palette.setColor(QPalette::Window, m_theme.GetColor(22));
    control.setPalette(palette);
}

bool CVadroDlg::event(QEvent* event)
{
    // This also reaches labels that derived dialogs add themselves. At the earlier ChildAdded a
    // child may still be under construction, and the cast to QLabel could fail.
    if (event->type() == QEvent::ChildPolished) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            ApplyStaticColours(*child);
    }
    return QDialog::event(event);
}

void CVadroDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_theme.GetColor(22));
}

void CVadroDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Resizes before the banner exists, such as those in CreateItems and OnInitDialog, must not
    // place it.
    if (m_bannerCreated)
        m_banner->setGeometry(0, 0, width(), CDialogBanner::kHeight);
}

void CVadroDlg::showEvent(QShowEvent* event)
{
    // Runs before the base, which positions a dialog that has not been moved and needs its final
    // size for that. Later shows find it initialised and change nothing.
    InitDialog();
    QDialog::showEvent(event);
}
