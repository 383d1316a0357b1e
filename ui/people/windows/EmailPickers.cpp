/*
 * Runs one of two address dialogs and merges the choice into the caller's map. RunPicker gives the
 * dialog a map of its own, so the caller's entries stay untouched unless OK is pressed.
 */
#include "ui/people/windows/EmailPickers.h"

#include "imaging/windows/ModalRunner.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/people/windows/SelectEmailDlg.h"
#include "ui/people/windows/SimpleSelectEmailDlg.h"

namespace {

template <class Dialog>
bool RunPicker(QWidget* parent, std::map<std::string, EmailListEntry>& result, bool several, CLiveOption* settings)
{
    std::map<std::string, EmailListEntry> chosen;
    Dialog dialog(parent, chosen, settings);
    if (RunModal(dialog) != IDOK)
        return false;
    // Entries with an existing key are replaced. With several false the first in key order is
    // taken: of "b" and "a", that is "a".
    for (auto& [key, entry] : chosen) {
        entry.guid.clear();
        result.insert_or_assign(key, std::move(entry));
        if (!several)
            break;
    }
    return true;
}

} // namespace

bool SelectEmailRecipients(QWidget* parent, std::map<std::string, EmailListEntry>& result, bool several,
                           CLiveOption* settings)
{
    return RunPicker<CSelectEmailDlg>(parent, result, several, settings);
}

bool PickEmailAddresses(QWidget* parent, std::map<std::string, EmailListEntry>& result, bool several,
                        CLiveOption* settings)
{
    return RunPicker<CSimpleSelectEmailDlg>(parent, result, several, settings);
}
