/*
 * Resets the descriptor before filling in the file and the fixed variant, so a reused one carries
 * no old settings over.
 */
#include "imaging/thumbnails/ThumbDescriptor.h"

#include "core/live/LiveImageDescriptor.h"
#include "database/tables/Tables.h"

void MakeThumbDescriptor(CLiveImageDescriptor& descriptor, const CT_FileInfo& record)
{
    descriptor = CLiveImageDescriptor();
    descriptor.SetFileGuidText(record.FileGUID.GetValue());
    descriptor.SetRotation(0);
    descriptor.SetRequestedSize(96, 96);
    descriptor.SetQuality(85);
}
