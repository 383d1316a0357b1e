#include "app/AboutDlg.h"
#include "app/AppFrameHost.h"
#include "app/AppShareHelperHost.h"
#include "app/AppThumbPreviewSource.h"
#include "app/ContainerMenuTable.h"
#include "app/DefaultFrameServices.h"
#include "app/FrameCommandIds.h"
#include "app/FrameCommands.h"
#include "app/MainContainerPane.h"
#include "app/MediaPlayerInstance.h"
#include "app/RelayConnectionStatus.h"
#include "app/LiveCollections.h"
#include "app/VadroApp.h"
#include "app/VadroFrame.h"
#include "app/SegmentedTitleWnd.h"
#include "app/WorkspacePane.h"
#include "app/services/ItemViewerOpener.h"
#include "app/services/MainWindowIds.h"
#include "app/services/NetworkApplication.h"
#include "app/services/windows/AckDlg.h"
#include "app/services/windows/StaticThumbPreview.h"
#include "app/services/windows/ThumbViewer.h"
#include "core/live/BaseCollection.h"
#include "core/runtime/CurrentInstance.h"
#include "core/settings/LiveOption.h"
#include "core/text/StringIds.h"
#include "core/text/Guid.h"
#include "core/text/StringTable.h"
#include "database/albums/AlbumContents.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/files/FilePathFunctions.h"
#include "database/files/LiveFileObject.h"
#include "database/files/LocalPathFrontEnd.h"
#include "database/tables/AlbumFlags.h"
#include "database/tables/LiveDB.h"
#include "database/tables/Tables.h"
#include "database/watched/WatchedFolderCmds.h"
#include "database/watched/WatchedFolderScan.h"
#include "imaging/watermarks/WatermarkFont.h"
#include "imaging/watermarks/WatermarkInfo.h"
#include "imaging/windows/ModalRunner.h"
#include "imaging/windows/RenderBase.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/WatermarkAlbumSetDlg.h"
#include "imaging/windows/WatermarkEditorDlg.h"
#include "imaging/windows/WatermarkFontDlg.h"
#include "netcore/signin/SignInFollowUp.h"
#include "platform/Registry.h"
#include "tests/app/FakeAppPrompt.h"
#include "tests/support/BmpFile.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempHome.h"
#include "tests/support/windows/NullAppServices.h"
#include "tests/support/windows/PumpUntil.h"
#include "tests/ui/controls/TestInput.h"
#include "ui/account/options/windows/ModifyEditorDlg.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"
#include "ui/account/options/windows/OptsDlg.h"
#include "ui/account/viewers/windows/ViewDlg.h"
#include "ui/account/windows/AccountMgmtDlg.h"
#include "ui/account/windows/ClientLoginDlg.h"
#include "ui/account/windows/EnterPasswordDlg.h"
#include "ui/account/windows/GuestRegisterDlg.h"
#include "ui/account/windows/SetPasswordDlg.h"
#include "ui/account/windows/SuggestNameDlg.h"
#include "ui/albums/AlbumFunctions.h"
#include "ui/albums/PrivateAccessSelection.h"
#include "ui/albums/ScanAlbumBuilder.h"
#include "ui/albums/windows/AddEditAlbumDlg.h"
#include "ui/albums/windows/AlbumAccessDlg.h"
#include "ui/albums/windows/AlbumFilePickerDlg.h"
#include "ui/albums/windows/AlbumPane.h"
#include "ui/people/windows/ContactPane.h"
#include "ui/albums/windows/AlbumFileSelectDlg.h"
#include "ui/albums/windows/AlbumPermitDlg.h"
#include "ui/albums/windows/AlbumPropertiesBasicDlg.h"
#include "ui/albums/windows/AlbumTemplates.h"
#include "ui/albums/windows/ChooseTypeDlg.h"
#include "ui/albums/windows/FilePickerDlg.h"
#include "ui/albums/windows/FilePropDlg.h"
#include "ui/albums/windows/ScanAlbumExtOptionsDlg.h"
#include "ui/albums/windows/ScanAlbumDlg.h"
#include "ui/albums/windows/SelectAlbumDlg.h"
#include "ui/albums/windows/SuggestAddDlg.h"
#include "ui/controls/CursorButton.h"
#include "ui/controls/ConfirmLoginDlg.h"
#include "ui/controls/ContextMenu.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/DlgItem.h"
#include "ui/controls/FolderAddDlg.h"
#include "ui/controls/GroupFrame.h"
#include "ui/controls/HeaderInfoCtrl.h"
#include "ui/controls/ListSelectHeader.h"
#include "ui/controls/MenuResource.h"
#include "ui/controls/MessageDlg.h"
#include "ui/controls/NoProfileDlg.h"
#include "ui/controls/OkDlg.h"
#include "ui/controls/OverwriteDlg.h"
#include "ui/controls/RichReadDlg.h"
#include "ui/controls/SharePrivateDlg.h"
#include "ui/controls/ShellBrowseDlg.h"
#include "ui/controls/UpdateErrDlg.h"
#include "ui/controls/UiTheme.h"
#include "ui/controls/VadroButton.h"
#include "ui/controls/VadroTreeCtrl.h"
#include "ui/controls/VadroDlg.h"
#include "ui/controls/VadroListCtrl.h"
#include "ui/controls/WrapCheckBox.h"
#include "ui/controls/YesNoCancelDlg.h"
#include "ui/controls/YesNoDlg.h"
#include "ui/controls/YesNoWarnDlg.h"
#include "ui/controls/menus/MenuXP.h"
#include "ui/controls/menus/ShadeColor.h"
#include "ui/people/EmailListEntry.h"
#include "ui/people/InboxArrival.h"
#include "ui/people/windows/CommentDlg.h"
#include "ui/people/windows/ContactPermissionDlg.h"
#include "ui/people/windows/EditEmailDlg.h"
#include "ui/people/windows/GetVadroDlg.h"
#include "ui/people/windows/GrpAddDlg.h"
#include "ui/people/windows/InOptionsDlg.h"
#include "ui/people/windows/NewInboxDlg.h"
#include "ui/people/windows/ProfileDlg.h"
#include "ui/people/windows/SelectEmailDlg.h"
#include "ui/people/windows/SimpleSelectEmailDlg.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tulk::test {
namespace program_windows_test {

const std::string kProfile = "AAAAAAAABBBBCCCCDDDDEEEEEEEEEEEE";
const std::string kAlbum(32, 'A');
const std::string kContact(32, 'C');

// The C++ class of a window, readable.
QString ClassName(const QObject& object)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : typeid(object).name());
}

// A text as the member reads it: no mnemonic marks, no shortcut after a tab.
QString Readable(QString text)
{
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0)
        text.truncate(tab);
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain.trimmed();
}

// Measures what a window shows at the size it has, in the fonts it has:
// every text must fit its control (labels, buttons, check boxes, group
// titles, column headers), every list, tree and picture strip must have
// room for a row, and every button must show something. Collects the texts
// it saw, as the member reads them.
class FitCheck {
public:
    void Measure(QWidget& window, const QString& name)
    {
        window.ensurePolished();
        Collect(window.windowTitle());
        for (QWidget* widget : window.findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&window) || widget->window() != &window)
                continue;
            MeasureWidget(window, *widget, name);
        }
        for (QMenuBar* bar : window.findChildren<QMenuBar*>())
            CollectMenu(bar->actions());
        for (QMenu* menu : window.findChildren<QMenu*>())
            CollectMenu(menu->actions());
    }

    void CollectMenu(const QList<QAction*>& actions)
    {
        for (QAction* action : actions) {
            Collect(action->text());
            if (action->menu() != nullptr) {
                emit action->menu()->aboutToShow();
                CollectMenu(action->menu()->actions());
            }
        }
    }

    void Collect(const QString& text)
    {
        const QString readable = Readable(text);
        if (!readable.isEmpty())
            texts.insert(readable);
    }

    std::vector<std::string> misfits;
    std::set<QString> texts;

private:
    void Misfit(const QString& window, const QWidget& widget, const QString& what)
    {
        misfits.push_back(QStringLiteral("%1: %2 %3 (id %4 at %5,%6 in %7)")
                              .arg(window, ClassName(widget), what)
                              .arg(GetDlgCtrlID(widget))
                              .arg(widget.x())
                              .arg(widget.y())
                              .arg(widget.parentWidget() != nullptr ? ClassName(*widget.parentWidget()) : QString())
                              .toStdString());
    }

    // The control lies inside the window and inside each pane it sits in:
    // nothing of it is cut off by an edge. What a scrolling view holds may
    // lie beyond the view's edge; the view scrolls to it.
    void MeasureInside(const QWidget& window, const QWidget& widget, const QString& name, const QString& text)
    {
        for (const QWidget* pane = widget.parentWidget(); pane != nullptr && pane != &window;
             pane = pane->parentWidget()) {
            const auto* area = pane->parentWidget() ? qobject_cast<QAbstractScrollArea*>(pane->parentWidget()) : nullptr;
            if (area != nullptr && area->viewport() == pane)
                break;
            if (pane->rect().isEmpty())
                return; // a collapsed pane shows nothing of it
            const QRect placed(widget.mapTo(pane, QPoint(0, 0)), widget.size());
            if (!pane->rect().adjusted(-1, -1, 1, 1).contains(placed)) {
                Misfit(name, widget, QStringLiteral("\"%1\" is cut by the edge of its %2").arg(text, ClassName(*pane)));
                return;
            }
        }
        const QRect placed(widget.mapTo(&window, QPoint(0, 0)), widget.size());
        if (!window.rect().adjusted(-1, -1, 1, 1).contains(placed))
            Misfit(name, widget, QStringLiteral("\"%1\" reaches outside the window").arg(text));
    }

    void MeasureWidget(const QWidget& window, QWidget& widget, const QString& name)
    {
        const QFontMetrics metrics(widget.font());
        if (auto* frame = dynamic_cast<CGroupFrame*>(&widget)) {
            Collect(frame->text());
            const QString caption = QLatin1Char(' ') + frame->text() + QLatin1Char(' ');
            if (!frame->text().isEmpty() && 10 + metrics.horizontalAdvance(caption) + 5 > frame->width())
                Misfit(name, widget, QStringLiteral("title \"%1\" is cut").arg(frame->text()));
            return;
        }
        if (auto* label = qobject_cast<QLabel*>(&widget)) {
            MeasureLabel(window, *label, name);
            return;
        }
        if (auto* header = dynamic_cast<CListSelectHeader*>(&widget)) {
            Collect(header->windowTitle());
            return;
        }
        // The splitters' toggle buttons are grips: their skin is their face.
        if (dynamic_cast<CCursorButton*>(&widget) != nullptr)
            return;
        if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
            MeasureButton(window, *button, name);
            return;
        }
        if (auto* box = qobject_cast<QGroupBox*>(&widget)) {
            Collect(box->title());
            const int needed = metrics.size(Qt::TextShowMnemonic, box->title()).width() + 16;
            if (!box->title().isEmpty() && needed > box->width())
                Misfit(name, widget, QStringLiteral("title \"%1\" is cut").arg(box->title()));
            return;
        }
        if (auto* header = qobject_cast<QHeaderView*>(&widget)) {
            MeasureHeader(*header, name);
            return;
        }
        if (auto* tabs = qobject_cast<QTabBar*>(&widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                Collect(tabs->tabText(i));
            return;
        }
        if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
            for (int i = 0; i < combo->count(); ++i)
                Collect(combo->itemText(i));
            const int needed = metrics.horizontalAdvance(combo->currentText()) +
                               combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
            if (needed > combo->width())
                Misfit(name, widget, QStringLiteral("\"%1\" is cut").arg(combo->currentText()));
            if (combo->height() < metrics.height())
                Misfit(name, widget, QStringLiteral("has no height"));
            return;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
            if (edit->height() < metrics.height() + 2)
                Misfit(name, widget, QStringLiteral("has no room for a line of text"));
            return;
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(&widget)) {
            MeasureView(*view, name);
            return;
        }
        if (auto* preview = dynamic_cast<CStaticThumbPreview*>(&widget)) {
            for (const auto& cell : preview->Cells()) {
                // A picture cell is a square: squeezed, its thumbnail is too.
                if (cell->isVisibleTo(&window) && (cell->height() < 32 || cell->height() * 10 < cell->width() * 8))
                    Misfit(name, widget, QStringLiteral("has squeezed pictures of %1 x %2")
                                             .arg(cell->width())
                                             .arg(cell->height()));
            }
            if (preview->height() < 48)
                Misfit(name, widget, QStringLiteral("has no height"));
        }
    }

    void MeasureLabel(const QWidget& window, QLabel& label, const QString& name)
    {
        const QString text = label.text();
        if (text.isEmpty() || label.pixmap().isNull() == false)
            return;
        const bool rich = label.textFormat() == Qt::RichText ||
                          (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QString shown = text;
        if (rich) {
            QTextDocument document;
            document.setHtml(text);
            shown = document.toPlainText();
        }
        Collect(label.buddy() != nullptr ? text : QString(shown).replace(QStringLiteral("&"), QStringLiteral("&&")));
        const QRect room = label.contentsRect();
        if (room.isEmpty()) {
            Misfit(name, label, QStringLiteral("\"%1\" has no room").arg(shown));
            return;
        }
        const QFontMetrics metrics(label.font());
        const int flags = label.buddy() != nullptr ? Qt::TextShowMnemonic : 0;
        if (label.wordWrap()) {
            // Words are not broken: each must fit across, and the lines down.
            for (const QString& word : shown.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
                if (metrics.horizontalAdvance(word) > room.width())
                    Misfit(name, label, QStringLiteral("\"%1\" does not fit across in \"%2\"").arg(word, shown));
            }
            if (label.heightForWidth(label.width()) > label.height() + 1)
                Misfit(name, label, QStringLiteral("\"%1\" needs %2 pixels down, has %3")
                                        .arg(shown)
                                        .arg(label.heightForWidth(label.width()))
                                        .arg(label.height()));
        } else {
            const QSize needed = metrics.size(flags, shown);
            if (needed.width() > room.width() || metrics.height() > room.height())
                Misfit(name, label, QStringLiteral("\"%1\" needs %2 x %3, has %4 x %5")
                                        .arg(shown)
                                        .arg(needed.width())
                                        .arg(metrics.height())
                                        .arg(room.width())
                                        .arg(room.height()));
        }
        MeasureInside(window, label, name, shown);
    }

    void MeasureButton(const QWidget& window, QAbstractButton& button, const QString& name)
    {
        const QString text = button.text();
        Collect(text);
        Collect(button.toolTip());
        if (auto* skinned = dynamic_cast<CVadroButton*>(&button)) {
            // The caption and picture a skinned button needs: on one line,
            // or over the lines a wrapping button has the height for.
            const QSize ideal = skinned->GetIdealSize();
            const QFontMetrics metrics(skinned->font());
            if (ideal.isEmpty())
                Misfit(name, button, QStringLiteral("shows neither a caption nor a picture"));
            else if (text.isEmpty())
                return; // a picture alone is centred on the button
            else if (skinned->hasHeightForWidth())
                MeasureWrapped(button, name, ideal.width() - metrics.size(Qt::TextShowMnemonic, text).width());
            else if (ideal.width() > button.width())
                Misfit(name, button, QStringLiteral("\"%1\" needs %2 pixels across, has %3")
                                         .arg(Readable(text))
                                         .arg(ideal.width())
                                         .arg(button.width()));
        } else if (dynamic_cast<CWrapCheckBox*>(&button) != nullptr) {
            MeasureWrapped(button, name,
                           button.style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                               button.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing));
        } else if (text.isEmpty()) {
            if (button.icon().isNull())
                Misfit(name, button, QStringLiteral("shows neither a caption nor a picture"));
            return;
        } else {
            const QFontMetrics metrics(button.font());
            int needed = metrics.size(Qt::TextShowMnemonic, text).width();
            if (qobject_cast<QCheckBox*>(&button) != nullptr || qobject_cast<QRadioButton*>(&button) != nullptr)
                needed += button.style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                          button.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
            else
                needed += 8;
            if (needed > button.width() || metrics.height() > button.height())
                Misfit(name, button, QStringLiteral("\"%1\" needs %2 x %3, has %4 x %5")
                                         .arg(Readable(text))
                                         .arg(needed)
                                         .arg(metrics.height())
                                         .arg(button.width())
                                         .arg(button.height()));
        }
        if (!text.isEmpty())
            MeasureInside(window, button, name, Readable(text));
    }

    // A caption that wraps: each word fits across the room left beside the
    // margins, and the lines fit down.
    void MeasureWrapped(QAbstractButton& button, const QString& name, int margins)
    {
        const QFontMetrics metrics(button.font());
        const QString text = Readable(button.text());
        for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (metrics.horizontalAdvance(word) > button.width() - margins)
                Misfit(name, button, QStringLiteral("\"%1\" does not fit across in \"%2\"").arg(word, text));
        }
        if (button.heightForWidth(button.width()) > button.height() + 1)
            Misfit(name, button, QStringLiteral("\"%1\" needs %2 pixels down, has %3")
                                     .arg(text)
                                     .arg(button.heightForWidth(button.width()))
                                     .arg(button.height()));
    }

    void MeasureHeader(QHeaderView& header, const QString& name)
    {
        QAbstractItemModel* const model = header.model();
        if (model == nullptr)
            return;
        const QFontMetrics metrics(header.font());
        const int margin = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin);
        for (int section = 0; section < header.count(); ++section) {
            if (header.isSectionHidden(section))
                continue;
            const QString text = model->headerData(section, header.orientation()).toString();
            Collect(text);
            if (!text.isEmpty() && metrics.horizontalAdvance(text) + margin > header.sectionSize(section))
                Misfit(name, header, QStringLiteral("column \"%1\" needs %2 pixels, has %3")
                                         .arg(text)
                                         .arg(metrics.horizontalAdvance(text) + margin)
                                         .arg(header.sectionSize(section)));
        }
    }

    void MeasureCells(QTreeWidget& tree, const QString& name);

    void MeasureView(QAbstractItemView& view, const QString& name)
    {
        if (auto* tree = qobject_cast<QTreeWidget*>(&view)) {
            for (QTreeWidgetItemIterator item(tree); *item != nullptr; ++item)
                for (int column = 0; column < tree->columnCount(); ++column)
                    Collect((*item)->text(column));
            // The program's own tree draws its rows itself and scrolls
            // sideways to what is wider than it.
            if (dynamic_cast<CVadroTreeCtrl*>(tree) == nullptr)
                MeasureCells(*tree, name);
        }
        // Room for one row at least: a thumbnail's when it is a thumbnail list.
        int row = QFontMetrics(view.font()).height();
        if (view.model() != nullptr && view.model()->rowCount() > 0)
            row = std::max(row, view.sizeHintForRow(0));
        if (auto* thumbs = dynamic_cast<CThumbCtrl*>(&view); thumbs != nullptr && thumbs->GetRenderer() != nullptr)
            row = thumbs->GetRenderer()->GetItemHeight();
        if (view.viewport()->height() < row)
            Misfit(name, view, QStringLiteral("shows %1 pixels down, a row needs %2")
                                   .arg(view.viewport()->height())
                                   .arg(row));
    }
};

void FitCheck::MeasureCells(QTreeWidget& tree, const QString& name)
{
    const int margin = 2 * (tree.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tree) + 1);
    for (QTreeWidgetItemIterator row(&tree); *row != nullptr; ++row) {
        for (int column = 0; column < tree.columnCount(); ++column) {
            const QModelIndex index = tree.model()->index(tree.indexFromItem(*row).row(), column,
                                                          tree.indexFromItem(*row).parent());
            const QRect cell = tree.visualRect(index);
            const QString text = (*row)->text(column);
            if (cell.isEmpty() || text.isEmpty() || tree.isColumnHidden(column))
                continue;
            const QVariant font = (*row)->data(column, Qt::FontRole);
            int needed = QFontMetrics(font.isValid() ? font.value<QFont>() : tree.font()).horizontalAdvance(text) + margin;
            if (!(*row)->icon(column).isNull())
                needed += tree.iconSize().width() + 4;
            if (needed > cell.width())
                misfits.push_back(QStringLiteral("%1: row \"%2\" of %3 needs %4 pixels, has %5")
                                      .arg(name, text, ClassName(tree))
                                      .arg(needed)
                                      .arg(cell.width())
                                      .toStdString());
        }
    }
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The member at every dialog a command opens: the dialog opens at its own
// size, is measured and closed.
class MeasuringRunner : public IModalRunner {
public:
    explicit MeasuringRunner(FitCheck& check) : m_check(check) {}

    int RunModal(CVadroDlg& dialog) override
    {
        if (answer) {
            if (const std::optional<int> given = answer(dialog))
                return *given;
        }
        dialog.InitDialog();
        dialog.show();
        QApplication::processEvents();
        const QString name = dialog.windowTitle() + QLatin1Char('/') + ClassName(dialog);
        m_check.Measure(dialog, name);
        opened.push_back(name.toStdString());
        dialog.reject();
        return IDCANCEL;
    }

    std::vector<std::string> opened;
    // A test's own member: an answer ends the dialog without measuring it.
    std::function<std::optional<int>(CVadroDlg& dialog)> answer;

private:
    FitCheck& m_check;
};

// The program as main() builds it, on a profile of its own: the application
// with its session, the main window's host and services, and the main
// window. Dialogs the commands open are measured by the runner.
class ProgramWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QApplication::instance() == nullptr) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            m_qt = std::make_unique<QApplication>(m_argc, m_argv.data());
        }
        platform::RegistryReset();
        // The colours and fonts the program starts with.
        GetUiTheme().Init();
        m_app = std::make_unique<CVadroApp>(m_prompt, m_appServices);
        m_app->LoadRegistryPaths();
        ASSERT_TRUE(m_app->InitProcessServices());
        ASSERT_TRUE(m_app->StartUserSession(kProfile));
        m_app->UserSettings().SetDWORD("AutoLogin", 0, false);
        // The network side answers what the windows ask of the session.
        m_network = std::make_unique<CNetworkApplication>();
        m_networkCurrent = std::make_unique<CurrentInstance<INetworkApplication>::Scope>(*m_network);
        m_host = std::make_unique<CAppFrameHost>(*m_app);
        m_services = std::make_unique<CDefaultFrameServices>(m_app->Theme(), m_connections, m_app.get());
        m_servicesCurrent = std::make_unique<CurrentInstance<IFrameServices>::Scope>(*m_services);
        m_viewerCurrent = std::make_unique<CurrentInstance<IItemViewerOpener>::Scope>(*m_services);
        m_previews = std::make_unique<CAppThumbPreviewSource>(*m_services);
        m_previewsCurrent = std::make_unique<CurrentInstance<IThumbPreviewSource>::Scope>(*m_previews);
        ASSERT_TRUE(MakeFrame());
        // Questions and notices that run their own modal loop are measured
        // and answered as they open.
        m_closer.setInterval(20);
        QObject::connect(&m_closer, &QTimer::timeout, &m_closer, [this] {
            auto* const modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (modal == nullptr)
                return;
            m_check.Measure(*modal, modal->windowTitle() + QLatin1Char('/') + ClassName(*modal));
            m_runner.opened.push_back(modal->windowTitle().toStdString());
            modal->reject();
        });
        m_closer.start();

        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(kAlbum);
        album.AlbumName.SetValue("Summer by the sea");
        album.AlbumIsLocal.SetValue(1);
        ASSERT_EQ(DB_AddRecord(&album), 1);
        m_album = album.AlbumName.GetValue();
    }

    void TearDown() override
    {
        m_closer.stop();
        m_frame.reset();
        m_previewsCurrent.reset();
        m_previews.reset();
        m_viewerCurrent.reset();
        m_servicesCurrent.reset();
        m_services.reset();
        m_host.reset();
        m_networkCurrent.reset();
        m_network.reset();
        if (m_app) {
            m_app->ShutdownApplication();
            m_app.reset();
        }
        platform::RegistryReset();
    }

    // The main window, made anew over what the profile holds now.
    bool MakeFrame()
    {
        m_frame.reset();
        m_frame = std::make_unique<CVadroFrame>(m_app->Theme(), m_app->UserSettings(), m_app->GlobalSettings(),
                                                *m_host, nullptr);
        m_frame->SetFrameServices(*m_services);
        const bool made = m_frame->Create(false);
        QApplication::processEvents();
        return made;
    }

    // Opens the dialog over the main window at its own size and measures it.
    void Open(CVadroDlg& dialog) { (void)m_runner.RunModal(dialog); }

    // Every window of the program that a member opens: the main window with
    // its search pane, the dialogs its services open, the dialogs those open
    // in turn, the questions and messages, and a chat window.
    void OpenEveryWindow()
    {
        CLiveOption& user = m_app->UserSettings();
        CLiveOption& global = m_app->GlobalSettings();
        QWidget* const parent = m_frame.get();

        m_frame->showNormal();
        m_frame->resize(1024, 768);
        QApplication::processEvents();
        m_check.Measure(*m_frame, QStringLiteral("main window"));
        (void)m_frame->OnCommand(ID_SEARCH);
        QApplication::processEvents();
        m_check.Measure(*m_frame, QStringLiteral("main window with the search pane"));

        // What the main window's commands open, through its services.
        int choice = 0;
        (void)m_services->AddAlbumWizard(choice);
        (void)m_services->AddAlbum(parent);
        (void)m_services->ScanFolderIntoAlbums(parent, {});
        bool albumsMade = false;
        (void)m_services->WatchedFolders(parent, 0, albumsMade);
        (void)m_services->ManageTransfers(parent);
        for (unsigned page = COptsDlg::kPageIdentity; page <= COptsDlg::kPageEditor; page <<= 1)
            (void)m_services->Options(parent, static_cast<int>(page));
        (void)m_services->InviteHistory();
        (void)m_services->AlbumHistory();
        (void)m_services->FileHistory();
        (void)m_services->ConfirmSignIn(parent);
        (void)m_services->AddContact(parent);
        (void)m_services->GroupManager();
        (void)m_services->BlockedContacts();
        (void)m_services->Watermarks(parent);
        (void)m_services->PluginProperties(parent);
        (void)m_services->Inbox(parent);
        (void)m_services->DatabaseMaintenance(parent);
        (void)m_services->TranscodeHelper(parent);

        (void)CAppShareHelperHost(*m_services, parent).RunQuickShare(kAlbum, {});

        // What those dialogs open in turn.
        CAddEditAlbumDlg editAlbum(false, parent, &user);
        Open(editAlbum);
        CSuggestAddDlg suggest(parent);
        Open(suggest);
        CChooseTypeDlg types(parent, &user);
        Open(types);
        CT_AlbumInfo album;
        album.AlbumGUID.SetValue(kAlbum);
        album.AlbumName.SetValue(m_album);
        CAlbumPropertiesBasicDlg properties(album, parent);
        Open(properties);
        CSelectAlbumDlg select(parent, true);
        Open(select);
        CPrivateAccessSelection current;
        CPrivateAccessSelection result;
        CAlbumAccessDlg access(parent, m_album, current, result);
        Open(access);
        CAlbumPermitDlg permit(parent, kAlbum);
        Open(permit);
        CScanAlbumExtOptionsDlg scanOptions(parent, user);
        Open(scanOptions);
        CAlbumFileSelectDlg files({}, parent, user);
        Open(files);
        CFilePickerDlg filePicker(1, true, 0, parent, &user);
        Open(filePicker);
        CAlbumFilePickerDlg albumFilePicker(parent, 0, 1, GetLiveCollection(LiveCollectionSlot::PickerFiles), &user);
        Open(albumFilePicker);
        for (const bool remote : {false, true}) {
            for (const bool multiple : {false, true}) {
                CFilePropDlg fileProperties(remote, multiple, "0001", parent);
                Open(fileProperties);
            }
        }
        CShellBrowseDlg chooser(QString(), parent, &user);
        chooser.SetAllowNewFolder(true);
        Open(chooser);
        CFolderAddDlg newFolder(parent, &user);
        Open(newFolder);
        CGetVadroDlg contacts(parent, result);
        Open(contacts);
        for (const auto mode : {CContactPermissionDlg::kContact, CContactPermissionDlg::kGroup}) {
            CContactPermissionDlg permissions(kContact, mode, parent);
            Open(permissions);
        }
        for (const auto mode : {CGrpAddDlg::kCreate, CGrpAddDlg::kEdit}) {
            CGrpAddDlg group(parent, mode);
            Open(group);
        }
        std::map<std::string, EmailListEntry> addresses;
        CSelectEmailDlg email(parent, addresses, &user);
        Open(email);
        CSimpleSelectEmailDlg simpleEmail(parent, addresses, &user);
        Open(simpleEmail);
        CEditEmailDlg editEmail(parent);
        Open(editEmail);
        CCommentDlg comment(parent);
        Open(comment);
        CInOptionsDlg inboxOptions(parent);
        Open(inboxOptions);
        CProfileDlg profile(parent);
        Open(profile);
        CModifyEditorDlg editor(user, parent, false, true, nullptr);
        Open(editor);
        WatermarkInfo watermark;
        CWatermarkEditorDlg watermarkEditor(watermark, parent);
        Open(watermarkEditor);
        const CWatermarkFont font;
        CWatermarkFontDlg watermarkFont(font, parent);
        Open(watermarkFont);
        CWatermarkAlbumSetDlg albumWatermark(kAlbum, parent);
        Open(albumWatermark);
        const std::filesystem::path empty = m_home.path() / "Empty";
        std::filesystem::create_directories(empty);
        ScanAlbumBuilder scan(empty.string(), &current, false, false);
        CScanAlbumDlg scanning(scan, parent);
        Open(scanning);
        CViewDlg viewer(parent, QStringLiteral("harbour.jpg"), nullptr, {});
        Open(viewer);
        CAckDlg acknowledgements(parent, std::string(BuildPath("BINARY_DIR")) + "/app/");
        Open(acknowledgements);

        CAboutDlg about(QStringLiteral("Version 2.0"), [] {}, parent);
        about.show();
        QApplication::processEvents();
        m_check.Measure(about, QStringLiteral("about"));
        about.reject();

        // Signing in, the account and passwords.
        CClientLoginDlg signIn(user, parent);
        Open(signIn);
        CSetPasswordDlg setPassword(user, parent);
        Open(setPassword);
        CEnterPasswordDlg enterPassword(user, parent);
        Open(enterPassword);
        CGuestRegisterDlg newAccount(global, nullptr);
        Open(newAccount);
        CSuggestNameDlg names({"sea_lover", "sea_lover1", "sea_lover2"}, parent);
        Open(names);
        CAccountMgmtDlg accounts("Software\\Project Tulk\\Project Tulk\\2.0", global, nullptr);
        accounts.show();
        QApplication::processEvents();
        m_check.Measure(accounts, QStringLiteral("accounts"));
        accounts.reject();

        // Questions and messages, with the longest texts they carry.
        const std::string question = LoadStringResource(IDS_EXIT_WHILE_PREPARING_AND_SHARING).value_or("");
        COkDlg ok(QString::fromStdString(question), "ShowTest", parent, &user, false);
        Open(ok);
        CYesNoCancelDlg yesNoCancel(QString::fromStdString(question), "ShowTest", parent, &user);
        Open(yesNoCancel);
        CYesNoWarnDlg yesNoWarn(question, "ShowTest", parent, &user);
        Open(yesNoWarn);
        CYesNoDlg yesNo(IDS_INBOX_CLEAR_UNREAD);
        Open(yesNo);
        CMessageDlg message(question, IDB_ALBUM_BANNER, parent);
        Open(message);
        COverwriteDlg overwrite(parent);
        Open(overwrite);
        CNoProfileDlg noProfile(parent);
        Open(noProfile);
        CSharePrivateDlg sharePrivate(true, question, "ShowTest", parent, &user);
        Open(sharePrivate);
        CUpdateErrDlg updateError(QStringLiteral("https://www.projecttulk.net/update"), parent);
        Open(updateError);
        CRichReadDlg policy(IDS_POLICY_BANNER, parent);
        Open(policy);

        // The media player.
        if (CMediaPlayerWnd* const player = GetMediaPlayerWnd(global)) {
            player->show();
            QApplication::processEvents();
            m_check.Measure(*player, QStringLiteral("media player"));
            DestroyMediaPlayerWnd(global);
        }

        // A chat window.
        if (QWidget* const chat = m_services->CreateChatWindow(kContact)) {
            chat->show();
            QApplication::processEvents();
            m_check.Measure(*chat, QStringLiteral("chat"));
            delete chat;
        }
    }

    int m_argc = 1;
    char m_name[10] = "app_tests";
    std::array<char*, 2> m_argv{m_name, nullptr};
    std::unique_ptr<QApplication> m_qt;
    TempHome m_home;
    FakeAppPrompt m_prompt;
    NullAppServices m_appServices;
    std::unique_ptr<CVadroApp> m_app;
    std::unique_ptr<CNetworkApplication> m_network;
    std::unique_ptr<CurrentInstance<INetworkApplication>::Scope> m_networkCurrent;
    std::unique_ptr<CAppFrameHost> m_host;
    CRelayConnectionStatus m_connections {m_appServices};
    std::unique_ptr<CDefaultFrameServices> m_services;
    std::unique_ptr<CurrentInstance<IFrameServices>::Scope> m_servicesCurrent;
    std::unique_ptr<CurrentInstance<IItemViewerOpener>::Scope> m_viewerCurrent;
    std::unique_ptr<CAppThumbPreviewSource> m_previews;
    std::unique_ptr<CurrentInstance<IThumbPreviewSource>::Scope> m_previewsCurrent;
    std::unique_ptr<CVadroFrame> m_frame;
    FitCheck m_check;
    MeasuringRunner m_runner{m_check};
    QTimer m_closer;
    CurrentInstance<IModalRunner>::Scope m_runnerCurrent{m_runner};
    std::string m_album;
};

// Every window at its own size, with the desktop's default fonts: no text is
// cut and no list, tree or picture strip lacks the room for one row.
TEST_F(ProgramWindowsTest, EveryWindowShowsItsTextsWhole)
{
    OpenEveryWindow();
    EXPECT_GE(m_runner.opened.size(), 75U) << Lines(m_runner.opened);
    EXPECT_TRUE(m_check.misfits.empty()) << Lines(m_check.misfits);
}

// The help names what the windows show: every label in quotes in it is a
// text of a window, a menu or the program's string table, as the member
// reads it. So no help names a label that is not there ("Auto away").
TEST_F(ProgramWindowsTest, TheHelpUsesTheWordsOfTheWindows)
{
    OpenEveryWindow();
    // Every menu and dialog template the windows registered on the way, and
    // the thumbnail view's menus, registered when they first open.
    CContainerMenuTable::RegisterMenus();
    for (int id = 1; id <= 0xFFFF; ++id) {
        if (const std::unique_ptr<QMenu> menu = LoadMenuResource(id))
            m_check.CollectMenu(menu->actions());
        if (const DialogTemplate* const dialog = FindDialogTemplate(id)) {
            m_check.Collect(QString::fromStdString(dialog->caption));
            for (const DlgItemTemplate& item : dialog->items)
                m_check.Collect(QString::fromStdString(item.text));
        }
    }
    std::set<QString> words = m_check.texts;
    for (const StringTableEntry& entry : StringTableEntries())
        words.insert(Readable(QString::fromUtf8(entry.text)));
    std::ifstream file(std::string(BuildPath("BINARY_DIR")) + "/app/help/index.html");
    std::stringstream html;
    html << file.rdbuf();
    QTextDocument page;
    page.setHtml(QString::fromStdString(html.str()));
    const QString text = page.toPlainText();
    ASSERT_GT(text.size(), 10000) << "a help that covers the program's jobs";
    std::vector<std::string> unknown;
    const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    int labels = 0;
    for (auto match = quoted.globalMatch(text); match.hasNext();) {
        const QString label = match.next().captured(1);
        ++labels;
        if (words.count(label) == 0)
            unknown.push_back(label.toStdString());
    }
    EXPECT_GT(labels, 150);
    EXPECT_TRUE(unknown.empty()) << Lines(unknown);
    for (const char* job : {"Signing in", "Albums", "Watched folders", "Sharing", "Contacts", "Chat", "inbox",
                            "History", "Looking at pictures", "Playing music", "Transfers", "Options"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(job))) << job;
}

// An own album picked in the album pane shows its thumbnails in the order
// the sort setting names ("Sort By" > "Name"), not in the order its files
// were added (a folder scan adds them in the disk's order).
TEST_F(ProgramWindowsTest, AnAlbumsThumbnailsAreInTheOrderOfTheSortSetting)
{
    const std::filesystem::path folder = m_home.path() / "Trip";
    std::filesystem::create_directories(folder);
    std::vector<std::string> added;
    for (const char* name : {"c.bmp", "a.bmp", "b.bmp"}) {
        const std::string path = (folder / name).string();
        ASSERT_TRUE(WriteBmp(path, 8, 6));
        std::string pathGuid;
        std::string fileGuid;
        ASSERT_TRUE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
        CT_FileInfo file;
        file.FileGUID.SetValue(fileGuid);
        file.PathGUID.SetValue(pathGuid);
        file.Name.SetValue(name);
        file.ContentTypeFlag.SetValue("0001");
        file.IsLocalFile.SetValue(1);
        ASSERT_EQ(DB_AddRecord(&file), 1);
        added.push_back(fileGuid);
    }
    CT_AlbumInfo album;
    ASSERT_TRUE(CreateLocalAlbum("Trip", album, "", false, true, false));
    ASSERT_TRUE(DB_AddFileGuidsToAlbum(album.AlbumGUID.GetValue(), &added));
    m_app->UserSettings().SetDWORD("SortBy", 1, false);

    CAlbumPane* const pane = GetAlbumPane();
    ASSERT_NE(pane, nullptr);
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (row = pane->FindAlbumRow(album.AlbumGUID.GetValue())) != nullptr; }));
    pane->ShowItem(row);
    CThumbCtrl& thumbs = *m_frame->ContainerPane()->GetThumbViewer();
    const auto names = [&thumbs] {
        std::vector<std::string> shown;
        CBaseCollection* const files = thumbs.GetCollection();
        for (int i = 0; files != nullptr && i < thumbs.GetItemCount(); ++i) {
            CLiveObject* object = nullptr;
            if (!files->GetObjectById(thumbs.GetItemParam(i), &object))
                continue;
            if (const auto* const file = dynamic_cast<CLiveFileObject*>(object))
                shown.push_back(file->GetFileRecord()->Name.GetValue());
            object->Release();
        }
        return shown;
    };
    const std::vector<std::string> byName{"a.bmp", "b.bmp", "c.bmp"};
    EXPECT_TRUE(PumpUntil([&] { return names() == byName; })) << Lines(names());
}

// The notices after a share or a queued download send the member to places
// of the main window: every label they quote is one of its menus, commands
// or buttons.
TEST_F(ProgramWindowsTest, TheShareNoticesNameWhatTheMainWindowHas)
{
    m_frame->showNormal();
    QApplication::processEvents();
    m_check.Measure(*m_frame, QStringLiteral("main window"));
    const QRegularExpression quoted(QStringLiteral("'([^']+)'"));
    for (const unsigned id : {IDS_SHARE_INVITE_SENDING, IDS_DOWNLOADS_QUEUED}) {
        const QString text = QString::fromStdString(LoadStringResource(id).value_or(""));
        int labels = 0;
        for (auto match = quoted.globalMatch(text); match.hasNext(); ++labels) {
            const QString label = match.next().captured(1);
            EXPECT_EQ(m_check.texts.count(label), 1U) << label.toStdString() << " in " << text.toStdString();
        }
        EXPECT_GT(labels, 0) << id;
    }
}

// The albums under "Recent Downloads" receive whatever the member
// downloads, of any rating: their title line names what they are ("Public",
// "Private") and claims no rating for their files.
TEST_F(ProgramWindowsTest, TheDownloadAlbumsTitleLineClaimsNoRating)
{
    // As the session makes them before the main window opens.
    m_app->UserSettings().SetString("LocalClientGUID", kProfile, false);
    ASSERT_EQ(EnsureBuiltInAlbums(), 1);
    ASSERT_TRUE(MakeFrame());
    CAlbumPane* const pane = GetAlbumPane();
    ASSERT_NE(pane, nullptr);
    for (const auto& [guid, line] : {std::pair{"B0F10CA070944F6EAA254F7485A37D48", "Public"},
                                     std::pair{"E1912C369E094CCEAA7C3C669D096C04", "Private"}}) {
        QTreeWidgetItem* row = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (row = pane->FindAlbumRow(guid)) != nullptr; })) << guid;
        pane->ShowItem(row);
        QApplication::processEvents();
        EXPECT_EQ(m_frame->Workspace()->GetTitleStrip()->Subtitle().toStdString(), line) << guid;
    }
}

// Files moved to another album from the view of a search's results leave
// alone the album the album pane still selects: they were not shown as its
// files, and it keeps them.
TEST_F(ProgramWindowsTest, FilesMovedFromASearchsViewStayInTheAlbumThePaneSelects)
{
    const std::filesystem::path folder = m_home.path() / "Trip";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "harbour.bmp").string();
    ASSERT_TRUE(WriteBmp(path, 8, 6));
    std::string pathGuid;
    std::string fileGuid;
    ASSERT_TRUE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
    CT_FileInfo file;
    file.FileGUID.SetValue(fileGuid);
    file.PathGUID.SetValue(pathGuid);
    file.Name.SetValue("harbour.bmp");
    file.ContentTypeFlag.SetValue("0001");
    file.IsLocalFile.SetValue(1);
    ASSERT_EQ(DB_AddRecord(&file), 1);
    const std::vector<std::string> files{fileGuid};
    CT_AlbumInfo trip;
    ASSERT_TRUE(CreateLocalAlbum("Trip", trip, "", false, true, false));
    ASSERT_TRUE(DB_AddFileGuidsToAlbum(trip.AlbumGUID.GetValue(), &files));
    CT_AlbumInfo other;
    ASSERT_TRUE(CreateLocalAlbum("Other", other, "", false, true, false));
    CAlbumPane* const pane = GetAlbumPane();
    ASSERT_NE(pane, nullptr);
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (row = pane->FindAlbumRow(trip.AlbumGUID.GetValue())) != nullptr; }));
    pane->ShowItem(row);

    // The search found the file: the view shows the results' own collection.
    const std::unique_ptr<CSelfManagedCollection> found{CSelfManagedCollection::Create(CreateGuidString().c_str())};
    ASSERT_TRUE(DB_Call([&](CLiveDB& database) {
                    CFetchFilesInAlbumCmd fetch(trip.AlbumGUID.GetValue(), found.get(), nullptr);
                    return fetch.Execute(database) != 0;
                }).value_or(false));
    CMainContainerPane& container = *m_frame->ContainerPane();
    container.ShowCollection(found.get(), true);
    CThumbCtrl& thumbs = *container.GetThumbViewer();
    ASSERT_TRUE(PumpUntil([&] { return thumbs.GetItemCount() == 1; }));
    container.SelectAllThumbs();
    m_runner.answer = [&](CVadroDlg& dialog) -> std::optional<int> {
        auto* const chooser = dynamic_cast<CSelectAlbumDlg*>(&dialog);
        if (chooser == nullptr)
            return std::nullopt;
        chooser->SetSelectedAlbumGuid(other.AlbumGUID.GetValue());
        return IDOK;
    };
    container.RunSelectionCommand(CContainerMenuTable::kMoveToAlbum, thumbs.GetItemParam(0), true);
    m_runner.answer = nullptr;
    const auto holds = [](const CT_AlbumInfo& album) {
        std::vector<std::string> held;
        EXPECT_TRUE(DB_GetAlbumFileGuids(album.AlbumGUID.GetValue(), &held, false));
        return held;
    };
    EXPECT_EQ(holds(other), files);
    EXPECT_EQ(holds(trip), files) << "the album the pane selects keeps the file";
    pane->ReshowSelection(); // the view lets go of the results before they go
}

// A downloaded movie is the member's own copy, played at once: in "Private
// Files" it is drawn in colour, although it waits (as every local media file
// out of a shared album does) and is drawn grey in an album of the member's.
TEST_F(ProgramWindowsTest, ADownloadedMovieIsNotDrawnAsBeingPrepared)
{
    m_app->UserSettings().SetString("LocalClientGUID", kProfile, false);
    ASSERT_EQ(EnsureBuiltInAlbums(), 1);
    ASSERT_TRUE(MakeFrame());
    const std::string path = (m_home.path() / "Alice Mix.bmp").string();
    ASSERT_TRUE(WriteBmp(path, 64, 48));
    std::string pathGuid;
    std::string fileGuid;
    ASSERT_TRUE(DB_GetFileGuidForPathStd(path, pathGuid, fileGuid));
    CT_FileInfo file;
    file.FileGUID.SetValue(fileGuid);
    file.PathGUID.SetValue(pathGuid);
    file.OwnerClientGUID.SetValue(kProfile);
    file.Name.SetValue("Alice Mix.bmp");
    file.ContentTypeFlag.SetValue("0003");
    file.IsLocalFile.SetValue(1);
    file.DecodeState.SetValue(1);
    ASSERT_EQ(DB_AddRecord(&file), 1);
    const std::vector<std::string> files{fileGuid};
    CT_AlbumInfo own;
    ASSERT_TRUE(CreateLocalAlbum("Trip", own, "", false, true, false));
    for (const std::string& album : {own.AlbumGUID.GetValue(), std::string(kPrivateFilesAlbumGuid)})
        ASSERT_TRUE(DB_AddFileGuidsToAlbum(album, &files));

    m_frame->showNormal();
    m_frame->resize(1024, 768);
    CAlbumPane* const pane = GetAlbumPane();
    ASSERT_NE(pane, nullptr);
    CThumbCtrl& thumbs = *m_frame->ContainerPane()->GetThumbViewer();
    const auto show = [&](const std::string& album) {
        QTreeWidgetItem* row = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (row = pane->FindAlbumRow(album)) != nullptr; })) << album;
        pane->ShowItem(row);
        ASSERT_TRUE(PumpUntil([&] { return thumbs.GetItemCount() == 1; })) << album;
    };
    show(own.AlbumGUID.GetValue());
    ASSERT_TRUE(PumpUntil([&] {
        (void)thumbs.grab();
        return thumbs.GetRenderer()->WasLastPictureGreyed();
    })) << "the movie's picture, grey in the member's own album";

    show(kPrivateFilesAlbumGuid);
    for (int pass = 0; pass < 5; ++pass) {
        QApplication::processEvents();
        (void)thumbs.grab();
    }
    EXPECT_FALSE(thumbs.GetRenderer()->WasLastPictureGreyed());
}

// An item opened in the inbox while signed out offers the sign-in; "Sign
// In" there goes ahead with the inbox still open over the main window: the
// sign-in dialog asks for the account.
TEST_F(ProgramWindowsTest, TheInboxsSignInOfferOpensTheSignInDialog)
{
    m_closer.stop();
    CT_InBox item;
    InitInboxItem(item);
    item.UniGuid.SetValue(CreateGuidString());
    item.TypeFlag.SetValue("1501");
    item.SenderClientGUID.SetValue(kContact);
    item.SenderUserName.SetValue("ann");
    ASSERT_TRUE(AnnounceInboxItem(item, std::string(), [] { return false; }));
    std::vector<std::string> asked;
    bool overInbox = false;
    m_runner.answer = [&](CVadroDlg& dialog) -> std::optional<int> {
        if (auto* const inbox = dynamic_cast<CNewInboxDlg*>(&dialog)) {
            // Modal, as the inbox runs over the main window.
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.InitDialog();
            dialog.show();
            CVadroListCtrl& list = inbox->List();
            if (list.topLevelItemCount() > 0)
                emit list.itemDoubleClicked(list.topLevelItem(0), 0);
            dialog.hide();
            return IDCANCEL;
        }
        if (dynamic_cast<CConfirmLoginDlg*>(&dialog) != nullptr) {
            asked.emplace_back("sign in?");
            return IDOK;
        }
        if (dynamic_cast<CClientLoginDlg*>(&dialog) != nullptr) {
            asked.emplace_back("account");
            overInbox = dynamic_cast<CNewInboxDlg*>(QApplication::activeModalWidget()) != nullptr;
            return IDCANCEL;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(m_frame->OnCommand(ID_OPEN_INBOX));
    m_runner.answer = nullptr;
    EXPECT_EQ(asked, (std::vector<std::string>{"sign in?", "account"}));
    EXPECT_TRUE(overInbox);
}

// A pass over the watched folders that finds new files selects the album
// pane's current album again: its thumbnails come back, with the new file,
// even where the main window went on to its start page meanwhile.
TEST_F(ProgramWindowsTest, ARescanThatFindsNewFilesShowsTheCurrentAlbumAgain)
{
    const std::filesystem::path camera = m_home.path() / "Camera";
    std::filesystem::create_directories(camera);
    ASSERT_TRUE(WriteBmp((camera / "a.bmp").string(), 8, 6));
    // As the watched-folder window's OK stores the folder and its album.
    ASSERT_EQ(DB_ReplaceWatchedFolders({camera.string()}).size(), 1U);
    CT_AlbumInfo album;
    ASSERT_TRUE(WF_FindOrCreateFolderAlbum(WF_AlbumNameForPath((camera / "a.bmp").string()), album));
    const std::string guid = album.AlbumGUID.GetValue();
    const auto files = [&guid] {
        const CT_AlbumToFiles row;
        return DB_CountDBMatches(&row, &row.AlbumGUID, guid);
    };
    (void)m_frame->Commands()->RescanWatchedFolders();
    ASSERT_TRUE(PumpUntil([&] { return files() == 1; }));

    CAlbumPane* const pane = GetAlbumPane();
    ASSERT_NE(pane, nullptr);
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (row = pane->FindAlbumRow(guid)) != nullptr; }));
    pane->ShowItem(row);
    CThumbCtrl& thumbs = *m_frame->ContainerPane()->GetThumbViewer();
    ASSERT_TRUE(PumpUntil([&thumbs] { return thumbs.GetItemCount() == 1; }));
    CMainContainerPane& container = *m_frame->ContainerPane();
    container.ShowBlankPage();
    ASSERT_EQ(container.GetViewMode(), ViewHtml);

    ASSERT_TRUE(WriteBmp((camera / "b.bmp").string(), 6, 8));
    (void)m_frame->Commands()->RescanWatchedFolders();
    ASSERT_TRUE(PumpUntil([&] { return files() == 2; }));
    EXPECT_TRUE(PumpUntil([&] { return container.GetViewMode() == ViewThumbnails && thumbs.GetItemCount() == 2; }));
}

// The side panes at the main window's size: every row's text can be read
// whole, the tree scrolling sideways for a name longer than the pane is
// wide; the hints of the empty groups ("You do not have any public albums")
// wrap within the pane's width, on as many lines as their row has room for.
TEST_F(ProgramWindowsTest, TheSidePanesRowsCanBeReadWhole)
{
    m_frame->showNormal();
    m_frame->resize(1024, 768);
    QApplication::processEvents();
    CAlbumPane* const albums = GetAlbumPane();
    CContactPane* const contacts = GetContactPane();
    ASSERT_NE(albums, nullptr);
    ASSERT_NE(contacts, nullptr);
    int rows = 0;
    int hints = 0;
    for (CVadroTreeCtrl* const tree : {&albums->Tree(), &contacts->Tree()}) {
        for (QTreeWidgetItemIterator row(tree); *row != nullptr; ++row) {
            const QRect place = tree->visualItemRect(*row);
            if (place.isEmpty())
                continue; // under a closed row
            ++rows;
            const QFontMetrics metrics(GetUiTheme().GetFont((*row)->font(0).bold() ? 5 : 6));
            if (CVadroTreeCtrl::IsWrappedRow(*row)) {
                ++hints;
                const int room = tree->viewport()->width() - CVadroTreeCtrl::TextLeft(*row) - 2;
                const QRect lines = metrics.boundingRect(QRect(0, 0, room, 0), Qt::TextWordWrap, (*row)->text(0));
                EXPECT_LE(lines.width(), room) << (*row)->text(0).toStdString();
                EXPECT_LE(lines.height(), place.height()) << (*row)->text(0).toStdString();
                continue;
            }
            // Where the text ends at least (a row with a picture has it
            // one column further in).
            const int end = (CVadroTreeCtrl::GetItemDepth(*row) + 1) * CVadroTreeCtrl::kColumn + 4 +
                            metrics.horizontalAdvance((*row)->text(0));
            EXPECT_LE(end, tree->viewport()->width() + tree->horizontalScrollBar()->maximum())
                << (*row)->text(0).toStdString();
        }
    }
    EXPECT_GT(rows, 4);
    EXPECT_GE(hints, 4);
}

// The first pixel of a flat pop-up's first item: its icon strip, a gradient
// from the strip colour (202,211,223) to white over 30 pixels, whose first
// band is empty.
constexpr QRgb kStripStart = qRgb(203, 211, 223);

// The main window's menus are drawn flat from the start: the bar on the
// button face, an item whose pop-up is open pressed with its shadow, the
// pop-up framed and joined to it, and the images of the tool bar beside
// their commands.
TEST_F(ProgramWindowsTest, TheMainWindowsMenuBarAndItsPopupsAreDrawnFlat)
{
    GetUiTheme().Init(); // as the program starts
    m_frame->showNormal();
    m_frame->resize(1024, 768);
    QApplication::processEvents();
    QMenuBar* const bar = m_frame->menuBar();
    const QColor face = bar->palette().color(QPalette::Button);
    const QRgb dark = bar->palette().color(QPalette::Shadow).rgb();
    EXPECT_EQ(bar->grab().toImage().pixel(bar->width() - 2, bar->height() / 2), face.rgb());

    QAction* const help = bar->actions().last();
    ASSERT_NE(help->menu(), nullptr);
    QMenu& popup = *help->menu();
    const QRect item = bar->actionGeometry(help);
    // A pressed rectangle left by another item gives way as the pop-up shows,
    // before the bar paints its pressed item.
    CMenuXP::SetPressedBarRect(QRect(bar->mapToGlobal(QPoint(0, 0)), QSize(20, bar->height())));
    bar->setActiveAction(help);
    ASSERT_TRUE(popup.isVisible());
    const QRect pressed = CMenuXP::PressedBarRect();
    EXPECT_EQ(pressed, QRect(bar->mapToGlobal(item.topLeft()), QSize(item.width() - 4, item.height())));

    // The pop-up: its frame, the joint on its top row under the pressed item
    // and the icon strip of its items.
    const QImage shot = popup.grab().toImage();
    const QPoint origin = popup.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(origin.y() + 1, pressed.top() + pressed.height()) << "one pixel into the bar";
    EXPECT_EQ(shot.pixel(0, 8), dark);
    EXPECT_EQ(shot.pixel(pressed.left() - origin.x(), 0), ShadeColor(face, 20, 0).rgb()) << "the joint";
    EXPECT_EQ(shot.pixel(pressed.left() + pressed.width() - origin.x() - 4, 0), dark);
    const QRect first = popup.actionGeometry(popup.actions().first());
    EXPECT_EQ(shot.pixel(first.left(), first.center().y()), kStripStart);
    // "About" shows the about image of tool bar 7140 at (3, 3): its blue disc.
    QAction* const about = popup.actions().last();
    ASSERT_EQ(about->data().toInt(), 57664);
    const QRect aboutItem = popup.actionGeometry(about);
    EXPECT_EQ(shot.pixel(aboutItem.left() + 3 + 2, aboutItem.top() + 3 + 7), qRgb(46, 106, 197));

    // The pressed item: framed dark, filled lighter than the face, and a
    // band of shadow on its right.
    QApplication::processEvents();
    const QImage barShot = bar->grab().toImage();
    EXPECT_EQ(barShot.pixel(item.left(), item.center().y()), dark);
    EXPECT_EQ(barShot.pixel(item.left() + 1, item.center().y()), ShadeColor(face, 20, 0).rgb());
    EXPECT_LT(qGray(barShot.pixel(item.right() - 1, item.bottom() - 1)), qGray(face.rgb())) << "the shadow";
    EXPECT_EQ(barShot.pixel(item.right() - 1, item.top() + 1), face.rgb());
    EXPECT_EQ(CMenuXP::PressedBarRect(), pressed);
    popup.hide();
    QApplication::processEvents();
}

// The workspace's settings menu, the thumbnail view's background menu and
// the contact pane's presence menu are drawn flat and framed, like the main
// window's own, and so are the sub-menus they open ("Arrange Files",
// "Sort By", "Chat Status").
TEST_F(ProgramWindowsTest, TheWorkspacesTheContainersAndTheContactPanesMenusAndTheirSubMenusAreDrawnFlat)
{
    GetUiTheme().Init(); // as the program starts
    m_frame->showNormal();
    m_frame->resize(1024, 768);
    QApplication::processEvents();
    struct Shot {
        QString title;
        QImage image;
        QPoint strip; // where the pop-up's first item starts
    };
    std::vector<Shot> shots;
    const auto shoot = [&shots](QMenu& menu) {
        QApplication::processEvents();
        const QRect first = menu.actionGeometry(menu.actions().first());
        shots.push_back({menu.title(), menu.grab().toImage(), QPoint(first.left(), first.center().y())});
    };
    const PopupMenuRunner previous = SetPopupMenuRunner([&](QMenu& popup, QPoint at) -> QAction* {
        popup.popup(at);
        shoot(popup);
        // The first sub-menu, opened as the pointer would open it.
        for (QAction* const item : popup.actions()) {
            if (QMenu* const sub = item->menu()) {
                popup.setActiveAction(item);
                EXPECT_TRUE(sub->isVisible()) << sub->title().toStdString();
                shoot(*sub);
                sub->hide();
                break;
            }
        }
        popup.hide();
        return nullptr;
    });
    GetWorkspacePane()->Button(IDC_SETTINGS_BUTTON)->click();
    // The background menu of an album's thumbnails.
    CAlbumPane* const albums = GetAlbumPane();
    ASSERT_NE(albums, nullptr);
    CT_AlbumInfo album;
    ASSERT_TRUE(CreateLocalAlbum("Menus", album, "", false, true, false));
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (row = albums->FindAlbumRow(album.AlbumGUID.GetValue())) != nullptr; }));
    albums->ShowItem(row);
    CThumbViewer* const thumbs = m_frame->ContainerPane()->GetThumbViewer();
    std::string shown;
    ASSERT_TRUE(PumpUntil([&] { return thumbs->GetCurrentAlbumGuid(shown); }));
    SendMouse(*thumbs->viewport(), QEvent::MouseButtonPress, QPoint(thumbs->viewport()->width() - 5,
                                                                    thumbs->viewport()->height() - 5),
              Qt::RightButton);
    CContactPane* const contacts = GetContactPane();
    ASSERT_NE(contacts, nullptr);
    emit contacts->StatusHeader().LinkClicked(CContactPane::kStatusHeaderId);
    (void)SetPopupMenuRunner(previous);
    std::vector<std::string> titles;
    for (const Shot& shot : shots)
        titles.push_back(shot.title.toStdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Settings", "&Arrange Files", "View", "&Sort By", "Presence",
                                                "Chat &Status"}));
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.title.toStdString());
        EXPECT_EQ(shot.image.pixel(0, 8), m_frame->palette().color(QPalette::Shadow).rgb()) << "the frame";
        EXPECT_EQ(shot.image.pixel(shot.strip), kStripStart);
    }
}

// The side panes' tips show whole on the screen, whatever they say and
// wherever they open: an album's tip with a description longer than the
// screen is wide wraps its lines, and the contact pane's inbox notice, at
// the screen's right edge with the main window filling the screen, opens
// inside it.
TEST_F(ProgramWindowsTest, TheSidePanesTipsShowWholeOnTheScreen)
{
    const QRect screen = m_frame->screen()->availableGeometry();
    m_frame->showNormal();
    m_frame->setGeometry(screen);
    m_frame->activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(m_frame->isActiveWindow()) << "tips show over the window in front";
    std::string description;
    while (description.size() < 400)
        description += "Pictures of our long walk along the ridge, with the dogs. ";
    CT_AlbumInfo album;
    ASSERT_TRUE(CreateLocalAlbum("Holidays in the mountains", album, description, false, false, false));
    CAlbumPane* const albums = GetAlbumPane();
    CContactPane* const contacts = GetContactPane();
    ASSERT_NE(albums, nullptr);
    ASSERT_NE(contacts, nullptr);
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (row = albums->FindAlbumRow(album.AlbumGUID.GetValue())) != nullptr; }));

    const auto shownTip = [] {
        QLabel* shown = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowType() == Qt::ToolTip)
                shown = qobject_cast<QLabel*>(window);
        return shown;
    };
    const auto expectWhole = [&screen](const QLabel* tip, const char* which) {
        ASSERT_NE(tip, nullptr) << which;
        EXPECT_TRUE(screen.contains(tip->frameGeometry()))
            << which << " at " << tip->x() << "," << tip->y() << ", " << tip->width() << " x " << tip->height();
        const int needed = tip->wordWrap() ? tip->heightForWidth(tip->width()) : tip->sizeHint().height();
        EXPECT_LE(needed, tip->height()) << which;
        if (!tip->wordWrap()) {
            EXPECT_LE(tip->sizeHint().width(), tip->width()) << which;
        }
    };

    CVadroTreeCtrl& tree = albums->Tree();
    tree.scrollToItem(row);
    const QPoint at(tree.visualItemRect(row).left() + 30, tree.visualItemRect(row).center().y());
    QHelpEvent hover(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &hover);
    QApplication::processEvents();
    expectWhole(shownTip(), "the album's tip");

    contacts->OnNewInboxItem();
    QApplication::processEvents();
    expectWhole(shownTip(), "the inbox notice");
}

// The side panes' own menus are drawn flat and framed too: an album's menu,
// a group's one-item menu and a contact root's menu.
TEST_F(ProgramWindowsTest, TheSidePanesMenusAreDrawnFlat)
{
    GetUiTheme().Init(); // as the program starts
    m_frame->showNormal();
    m_frame->resize(1024, 768);
    QApplication::processEvents();
    std::vector<QImage> shots;
    std::vector<QPoint> strips;
    const PopupMenuRunner previous = SetPopupMenuRunner([&](QMenu& popup, QPoint at) -> QAction* {
        popup.popup(at);
        QApplication::processEvents();
        shots.push_back(popup.grab().toImage());
        const QRect first = popup.actionGeometry(popup.actions().first());
        strips.emplace_back(first.left(), first.center().y());
        popup.hide();
        return nullptr;
    });
    CAlbumPane* const albums = GetAlbumPane();
    CContactPane* const contacts = GetContactPane();
    ASSERT_NE(albums, nullptr);
    ASSERT_NE(contacts, nullptr);
    CT_AlbumInfo album;
    ASSERT_TRUE(CreateLocalAlbum("Side menus", album, "", false, true, false));
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return (row = albums->FindAlbumRow(album.AlbumGUID.GetValue())) != nullptr; }));
    ASSERT_NE(row->parent(), nullptr);
    for (QTreeWidgetItem* const clicked : {row, row->parent()})
        emit albums->Tree().customContextMenuRequested(albums->Tree().visualItemRect(clicked).center());
    QTreeWidgetItem* const root = contacts->Tree().topLevelItem(0);
    ASSERT_NE(root, nullptr);
    emit contacts->Tree().customContextMenuRequested(contacts->Tree().visualItemRect(root).center());
    (void)SetPopupMenuRunner(previous);
    ASSERT_EQ(shots.size(), 3u);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shots[i].pixel(0, 8), m_frame->palette().color(QPalette::Shadow).rgb()) << "the frame";
        EXPECT_EQ(shots[i].pixel(strips[i]), kStripStart);
    }
}

} // namespace program_windows_test
} // namespace tulk::test
