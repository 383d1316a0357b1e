#pragma once

class CLiveImageDescriptor;
class CT_FileInfo;

// The variant every thumbnail request of the views asks for: the record's
// file at 96 x 96, unturned, quality 85, no watermark.
void MakeThumbDescriptor(CLiveImageDescriptor& descriptor, const CT_FileInfo& record);
