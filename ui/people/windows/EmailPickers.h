#pragma once

#include "ui/people/EmailListEntry.h"

#include <map>
#include <string>

class CLiveOption;
class QWidget;

// Runs the recipient dialog (CSelectEmailDlg) and adds the chosen entries to
// the map under their keys, without their stored Guid; only the first one
// when several is false. True when the member pressed OK.
bool SelectEmailRecipients(QWidget* parent, std::map<std::string, EmailListEntry>& result, bool several,
                           CLiveOption* settings);

// The same over the address-book picker (CSimpleSelectEmailDlg), which keys
// every entry by its address.
bool PickEmailAddresses(QWidget* parent, std::map<std::string, EmailListEntry>& result, bool several,
                        CLiveOption* settings);
