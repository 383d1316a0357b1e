#include "ui/controls/DialogTemplate.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <map>
#include <mutex>
#include <utility>

namespace {

// The units of the font the templates were drawn for, used without a font
// to measure (no application yet).
constexpr int kDefaultBaseUnitX = 6;
constexpr int kDefaultBaseUnitY = 13;

// The question with two answers and the message with OK share one shape:
// an icon, the text, a separator line and the buttons below it.
std::map<int, DialogTemplate> BuiltInTemplates()
{
    std::map<int, DialogTemplate> templates;
    templates[IDD_AORB_DIALOG] = {IDD_AORB_DIALOG, "Confirm", 251, 74,
                                  {{IDC_STATIC, DlgItemKind::Icon, "", 7, 7, 21, 20, IDI_DIALOG_ICON},
                                   {IDC_DIALOG_TEXT, DlgItemKind::Static, "<TEXT>", 38, 12, 203, 20, 0},
                                   {IDC_DIALOG_SEPARATOR, DlgItemKind::Frame, "", 7, 47, 237, 1, 0},
                                   {IDC_AORB_BUTTON_A, DlgItemKind::OwnerDrawButton, "<A>", 67, 54, 55, 14, 0},
                                   {IDC_AORB_BUTTON_B, DlgItemKind::OwnerDrawButton, "<B>", 129, 54, 55, 14, 0}}};
    templates[IDD_MESSAGE_DIALOG] = {IDD_MESSAGE_DIALOG, "Project Tulk", 251, 74,
                                     {{IDC_STATIC, DlgItemKind::Icon, "", 7, 7, 21, 20, IDI_DIALOG_ICON},
                                      {IDC_DIALOG_TEXT, DlgItemKind::Static, "<TEXT>", 38, 12, 203, 20, 0},
                                      {IDC_DIALOG_SEPARATOR, DlgItemKind::Frame, "", 7, 47, 237, 1, 0},
                                      {IDOK, DlgItemKind::OwnerDrawButton, "OK", 98, 54, 55, 14, 0}}};
    templates[IDD_GENERIC_PROGRESS] = {IDD_GENERIC_PROGRESS, "", 251, 46,
                                       {{IDC_PROGRESS_BAR, DlgItemKind::Custom, "", 7, 7, 237, 12, 0},
                                        {IDCANCEL, DlgItemKind::OwnerDrawButton, "Cancel", 100, 25, 50, 14, 0},
                                        {IDC_PROGRESS_OK, DlgItemKind::OwnerDrawButton, "OK", 100, 25, 50, 14, 0}}};
    return templates;
}

struct Registry {
    std::mutex mutex;
    std::map<int, DialogTemplate> templates = BuiltInTemplates();
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

QSize DialogBaseUnits()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return {kDefaultBaseUnitX, kDefaultBaseUnitY};
    // As Windows measures a dialog's font: the mean width of the 52 letters,
    // rounded, and the text height.
    const QFontMetrics metrics(QGuiApplication::font());
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(int x, int y, int cx, int cy)
{
    const QSize base = DialogBaseUnits();
    // Rounded to the nearest pixel, as MapDialogRect does.
    const auto across = [&base](int units) { return (units * base.width() + 2) / 4; };
    const auto down = [&base](int units) { return (units * base.height() + 4) / 8; };
    return QRect(across(x), down(y), across(cx), down(cy));
}

void RegisterDialogTemplate(DialogTemplate dialogTemplate)
{
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    const int id = dialogTemplate.id;
    registry.templates[id] = std::move(dialogTemplate);
}

const DialogTemplate* FindDialogTemplate(int id)
{
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.templates.find(id);
    return found != registry.templates.end() ? &found->second : nullptr;
}
