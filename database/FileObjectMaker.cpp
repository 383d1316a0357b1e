/*
 * Looks up the current IFileObjectMaker through CurrentInstance on each call.
 */
#include "database/FileObjectMaker.h"

#include "core/CurrentInstance.h"

IFileObjectMaker* GetFileObjectMaker()
{
    return CurrentInstance<IFileObjectMaker>::Get();
}
