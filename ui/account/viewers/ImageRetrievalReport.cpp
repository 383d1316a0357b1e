/*
 * Packs an image retrieval report into an argument list and unpacks it on the receiving side. Make
 * and Read must agree on the order of values, and ValueCount on the length that order gives, so a
 * change to one layout touches all three. Read copies the picture share and the GUID text out, so
 * its fields outlive the list.
 */
#include "ui/account/viewers/ImageRetrievalReport.h"

#include "core/live/ArgList.h"

namespace {

void FreePicture(void* share)
{
    // Drops the list's share only; the bitmap lives on while another share holds it.
    delete static_cast<SharedBitmap*>(share);
}

void FreeText(void* text)
{
    delete static_cast<std::string*>(text);
}

// The number of values of each code's list, the code and the GUID included.
std::size_t ValueCount(std::uint32_t code)
{
    switch (code) {
    case ImageRetrievalReport::Started:
        return 5;
    case ImageRetrievalReport::Progress:
        return 4;
    case ImageRetrievalReport::Decoded:
    case ImageRetrievalReport::Done:
        return 3;
    case ImageRetrievalReport::Error:
        return 2;
    default:
        return 0;
    }
}

} // namespace

void ImageRetrievalReport::Make(ArgList& args, Code code, const SharedBitmap& picture, int first, int second,
                                const std::string& fileGuid)
{
    args.AddValue(static_cast<std::uint32_t>(code));
    if (code != Error)
        args.AddOwned(reinterpret_cast<std::uintptr_t>(new SharedBitmap(picture)), FreePicture);
    if (code == Started || code == Progress)
        args.AddValue(first);
    if (code == Started)
        args.AddValue(second);
    args.AddOwned(reinterpret_cast<std::uintptr_t>(new std::string(fileGuid)), FreeText);
}

bool ImageRetrievalReport::Read(const ArgList& args)
{
    if (args.empty())
        return false;
    const auto value = args.Get<std::uint32_t>(0);
    // An unknown code counts as 0 and is refused, as is a wrong length, so the indexes read below
    // exist: a Progress list needs exactly 4 values.
    if (ValueCount(value) == 0 || args.size() != ValueCount(value))
        return false;
    code = static_cast<Code>(value);
    picture.reset();
    width = height = rows = 0;
    if (code != Error) {
        const auto* const share = args.Get<const SharedBitmap*>(1);
        if (!share || !*share)
            return false;
        picture = *share;
    }
    if (code == Started) {
        width = args.Get<int>(2);
        height = args.Get<int>(3);
    } else if (code == Progress) {
        rows = args.Get<int>(2);
    }
    // The GUID is last in every layout, at index 4 for Started and 1 for Error.
    const auto* const text = args.Get<const std::string*>(args.size() - 1);
    if (!text)
        return false;
    fileGuid = *text;
    return true;
}
