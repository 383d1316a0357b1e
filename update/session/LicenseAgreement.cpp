/*
 * Downloads the licences one after another into a single UTF-16 string and copies it out only once
 * the last one succeeded, so a failure never hands out part of the text.
 */
#include "update/session/LicenseAgreement.h"

#include "adbanner/support/HttpTransfer.h"
#include "adbanner/xml/Utf8ToUtf16.h"
#include "update/session/UpdateList.h"

#include <string>
#include <vector>

int fetchLicenseTexts(const ProductUpdateList* list, AkuWideChar** text)
{
    constexpr int kFailed = 3;
    if (!list) {
        *text = nullptr;
        return kFailed;
    }
    std::u16string joined;
    HttpTransfer transfer;
    for (; list->record; list = list->next) {
        const ProductUpdateRecord& record = *list->record;
        TransferStatus status = transferFailed;
        std::int64_t fileTime = 0;
        // The one transfer object is set up anew for each licence, and its cleanup comes before
        // the status check so that an early return cannot skip it.
        transfer.initialize();
        const TransferBuffer body =
            transfer.downloadToMemory(record.licenseUrl ? record.licenseUrl : "", 1, true, status, fileTime);
        transfer.cleanup();
        if (status != transferOk) {
            *text = nullptr;
            return kFailed;
        }
        if (body.bytes.empty())
            return kFailed;
        const auto size = static_cast<std::int32_t>(body.bytes.size());
        // One unit per byte is room enough: the three bytes of a euro sign become one unit, the
        // four bytes of an emoji two.
        std::vector<char16_t> units(body.bytes.size());
        bool hadBom = false;
        const std::int32_t count = Utf8ToUtf16(body.bytes.data(), size, units.data(), size, hadBom);
        if (count < 0)
            return kFailed;
        joined.append(units.data(), static_cast<std::size_t>(count));
        joined.append(u"\n\n");
    }
    *text = copyWideText(std::u16string_view(joined));
    return 0;
}
