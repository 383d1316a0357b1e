/*
 * Returns whichever file object maker is current, or null.
 */
#include "database/files/FileObjectMaker.h"

#include "core/runtime/CurrentInstance.h"

IFileObjectMaker* GetFileObjectMaker()
{
    return CurrentInstance<IFileObjectMaker>::Get();
}
