/*
 * Tells the user that a requested window is absent; the set of names limits only the log, not the
 * message.
 */
#include "app/MissingWindows.h"

#include "core/runtime/Log.h"
#include "core/text/StringIds.h"
#include "core/text/TextFormat.h"
#include "ui/controls/DialogTemplate.h"
#include "ui/controls/MessageDlg.h"

int CMissingWindows::Ask(const char* name, QWidget* parent)
{
    Note(name);
    std::string text;
    if (LoadFormatString(text, IDS_WINDOW_NOT_YET, name))
        (void)ShowMessageDlgText(text, IDB_MESSAGE_BANNER, parent);
    return IDCANCEL;
}

void CMissingWindows::Note(const char* name)
{
    // The insert succeeds once per name, so repeats log nothing.
    if (m_asked.insert(name).second)
        PPL_LogPrint(2, "%s is not available in this version", name);
}
