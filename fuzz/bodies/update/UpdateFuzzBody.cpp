/*
 * Drives the update library with one input cut at its zero bytes, and the licence download with a
 * local reply server. The first part is read as a feed; a table that comes of it is filled with
 * the installation of the second part and decided on. The signature and licence checks then run on
 * the raw parts, so they also see feeds the reader refused. Each check answers an empty text when
 * its rules held, and the first fault ends the run.
 */
#include "fuzz/bodies/update/UpdateFuzzBody.h"

#include "adbanner/support/ZepaException.h"
#include "adbanner/xml/DOMException.h"
#include "adbanner/xml/Utf8ToUtf16.h"
#include "fuzz/bodies/http/RawReplyServer.h"
#include "update/session/LicenseAgreement.h"
#include "update/session/ProductTable.h"
#include "update/session/SignatureCheck.h"
#include "update/session/UpdateDecision.h"
#include "update/session/UpdateFeed.h"
#include "update/session/UpdateList.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace {

// Gives at least one part, since an empty text yields one empty part; callers may thus read part 0
// unchecked. Empty parts are kept: "a,,b" gives "a", "" and "b".
std::vector<std::string> Split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t end = text.find(separator);
        parts.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        text.remove_prefix(end + 1);
    }
}

// One unit per byte is room enough: a three-byte sequence becomes one unit, a four-byte one two. A
// negative count is the converter's refusal.
bool IsUtf8(const std::string& text)
{
    const auto size = static_cast<std::int32_t>(text.size());
    std::vector<char16_t> units(text.size());
    bool hadBom = false;
    return Utf8ToUtf16(text.data(), size, units.data(), size, hadBom) >= 0;
}

// Null means the feed was refused. The fault stays empty when the refusal was of a permitted kind,
// so the caller must look at both.
std::unique_ptr<ProductTable> ReadFeed(const std::string& feed, std::string& fault)
{
    try {
        return readUpdateFeedBytes(feed.data(), static_cast<std::int32_t>(feed.size()));
    } catch (ZepaException* error) {
        // rfind from position 0 only tests the start of the message.
        if (error->getMessage().rfind("AutoUpdateXML : ", 0) != 0)
            fault = "a refused feed's message does not name the feed reader";
        // The library throws pointers, so the catcher has to delete the exception.
        delete error;
    } catch (DOMException* error) {
        delete error;
    } catch (const std::length_error&) {
        // The parser's refusal of bytes that are no UTF-8, which the
        // library's exports turn into a failure as the others.
        if (IsUtf8(feed))
            fault = "a feed of UTF-8 was refused as if it were none";
    } catch (...) {
        fault = "reading a feed threw something else than the library's exceptions";
    }
    return nullptr;
}

// Pairs installation line n with product n of the version list, then checks the decided offers
// against the table they came from.
std::string CheckDecision(ProductTable& table, const std::string& installation)
{
    // The host's part: what is installed, kept alive while the table points at it.
    const std::vector<std::string> lines = Split(installation, '\n');
    // All lines are split before a c_str() is taken below: a growing vector moves its strings, and
    // the text of a short one moves along with it.
    std::vector<std::vector<std::string>> fields;
    for (const std::string& line : lines)
        fields.push_back(Split(line, ','));
    std::size_t at = 0;
    // Products beyond the last line keep the values they came with.
    for (AKQProductVersionList* node = table.versions(); node && node->entry; node = node->next, ++at) {
        if (at >= fields.size())
            continue;
        const std::vector<std::string>& f = fields[at];
        node->entry->installed = f[0] == "1" ? 1 : 0;
        // A missing field becomes null, an empty one an empty string: "1,,2.0" gives state "",
        // version "2.0" and a null locale.
        node->entry->state = f.size() > 1 ? f[1].c_str() : nullptr;
        node->entry->version = f.size() > 2 ? f[2].c_str() : nullptr;
        node->entry->locale = f.size() > 3 ? f[3].c_str() : nullptr;
    }
    // The user's language is the fifth field of the first line, as "de" in "1,x,2.0,en,de"; with
    // fewer fields it is "en".
    const std::string language = fields.empty() || fields[0].size() < 5 ? std::string("en") : fields[0][4];
    int offered = 0;
    for (const ProductUpdateList* node = table.updates(); node && node->record; node = node->next)
        ++offered;
    for (const int preference : {0, 1}) {
        ProductUpdateList* list = decideUpdates(table, nullptr, language.c_str(), preference);
        if (!list)
            return "deciding without a filter gave no list";
        std::string fault;
        int decided = 0;
        // The list ends at a node without a record, not at a null node.
        for (const ProductUpdateList* node = list; node->record; node = node->next) {
            ++decided;
            const ProductUpdateRecord& record = *node->record;
            bool known = false;
            // A null guid on either side matches nothing; the test also keeps string_view from
            // being built on null.
            for (const AKQProductVersionList* v = table.versions(); v && v->entry; v = v->next)
                known = known || (record.guid && v->entry->guid && std::string_view(record.guid) == v->entry->guid);
            if (!known)
                fault = "an offer was decided for a product that is not in the version list";
        }
        if (decided > offered)
            fault = "more offers were decided than the feed holds";
        // Freed before the fault is looked at, so that both ways out of the round release the
        // list.
        freeUpdateList(list);
        if (!fault.empty())
            return fault;
    }
    return "";
}

std::string CheckSignature(const std::string& feed, const std::string& keyAndSignature)
{
    // The first space parts key from signature. Without one the whole text is the key and the
    // signature is empty, which must not verify.
    const std::size_t space = keyAndSignature.find(' ');
    const std::string key = keyAndSignature.substr(0, space);
    const std::string signature = space == std::string::npos ? std::string() : keyAndSignature.substr(space + 1);
    const int fd = memfd_create("feed", MFD_CLOEXEC);
    if (fd < 0)
        return "no memory file";
    if (!feed.empty() && write(fd, feed.data(), feed.size()) != static_cast<ssize_t>(feed.size())) {
        close(fd);
        return "the memory file took not all the bytes";
    }
    // The verifier takes a path, so the memory file is named through its open descriptor, which
    // must stay open until the call returns. The path is ASCII, so widening it char by char is
    // exact.
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const bool holds = verifyFileSignature(key, std::u16string(path.begin(), path.end()), signature);
    close(fd);
    // No key or no signature can make one hold.
    return holds && (key.empty() || signature.empty()) ? "a signature held without a key or a signature" : "";
}

std::string CheckLicence(const std::string& text)
{
    if (text.empty())
        return "";
    const auto size = static_cast<std::int32_t>(text.size());
    std::vector<char16_t> units(text.size());
    bool hadBom = false;
    const std::int32_t count = Utf8ToUtf16(text.data(), size, units.data(), size, hadBom);
    // A refused text has a negative count and passes this test.
    if (count > size)
        return "a licence text gave more units than it had bytes";
    if (hadBom && text.rfind("\xEF\xBB\xBF", 0) != 0)
        return "a licence text without a byte-order mark was said to have one";
    return "";
}

} // namespace

std::string FuzzUpdateFeed(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts = Split(std::string_view(reinterpret_cast<const char*>(data), size), '\0');
    // Missing parts become empty texts, so indexes 0 to 3 exist for any input; parts after the
    // fourth are ignored.
    parts.resize(std::max<std::size_t>(parts.size(), 4));
    std::string fault;
    // Without a table the fault is left as ReadFeed set it.
    if (const std::unique_ptr<ProductTable> table = ReadFeed(parts[0], fault))
        fault = CheckDecision(*table, parts[1]);
    if (fault.empty())
        fault = CheckSignature(parts[0], parts[2]);
    if (fault.empty())
        fault = CheckLicence(parts[3]);
    return fault;
}

std::string FuzzLicenseAgreement(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return "";
    // One server, made on the first call, serves the inputs that follow.
    static RawReplyServer server;
    if (!server.IsListening())
        return "the reply server does not listen";
    server.SetReply(data + 1, size - 1);
    std::string url = server.Url("/licence.txt");
    ProductUpdateRecord record{};
    // The record points into url, which therefore has to outlive the fetch.
    record.licenseUrl = url.data();
    ProductUpdateList end{nullptr, nullptr};
    ProductUpdateList second{&record, &end};
    // Both nodes share one record, so two offers fetch the same address twice; the node without a
    // record ends the list.
    ProductUpdateList first{&record, (data[0] & 1) != 0 ? &second : &end};
    const std::size_t offers = (data[0] & 1) != 0 ? 2 : 1;
    AkuWideChar* text = nullptr;
    const int fetched = fetchLicenseTexts(&first, &text);
    std::string fault;
    if (fetched == 0) {
        const std::size_t units = text ? std::u16string_view(text).size() : 0;
        // The bound allows each offer its reply and two line feeds: a 10-byte reply and two offers
        // give 2 * (10 + 2) = 24 units.
        if (!text || units > offers * (size - 1 + 2))
            fault = "a licence text is missing or longer than its replies";
    } else if (fetched != 3) {
        fault = "the licence fetch answered neither 0 nor 3";
    }
    std::free(text);
    return fault;
}
