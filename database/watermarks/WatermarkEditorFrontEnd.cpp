/*
 * Runs each table-loading command at once and answers its result; the command lives on the stack,
 * and a null collection answers 0 without reaching the dispatcher.
 */
#include "database/watermarks/WatermarkEditorFrontEnd.h"

#include "database/dispatch/DBDispatch.h"
#include "database/watermarks/WatermarkEditorCmds.h"

int DB_FetchWatermarks(CBaseCollection* collection)
{
    if (!collection)
        return 0;
    CFetchWatermarksCmd command(collection);
    return RunDbCommandNowResult(command);
}

int DB_FetchEditors(CBaseCollection* collection)
{
    if (!collection)
        return 0;
    CFetchEditorsCmd command(collection);
    return RunDbCommandNowResult(command);
}
