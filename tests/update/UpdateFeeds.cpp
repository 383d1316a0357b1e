/*
 * Builds update feed XML for the tests by joining strings, from requirement lists and offers out
 * to the container. Texts go in as given, without XML escaping, which lets a test insert raw
 * markup; a plain text with & or < must be escaped by the caller.
 */
#include "tests/update/UpdateFeeds.h"

namespace tulk::test {

std::string Feed(const std::string& products)
{
    return "<AutoUpdate><AutoUpdateProductContainer version=\"1.0\" name=\"productUpdates\">" + products +
           "</AutoUpdateProductContainer></AutoUpdate>";
}

std::string Product(const std::string& guid, const std::string& state, const std::string& requirementLists,
                    const std::string& offers)
{
    return "<AutoUpdateProduct zepaProductGUID=\"" + guid + "\" state=\"" + state + "\">" + requirementLists +
           offers + "</AutoUpdateProduct>";
}

// extra goes into the start tag after locale, version and mandatory and must not repeat them,
// since XML forbids the same attribute twice. download replaces the URL, while the size stays
// 1000.
std::string Offer(const std::string& locale, const std::string& version, const std::string& mandatory,
                  const std::string& title, const std::string& extra, const std::string& download)
{
    const std::string href = download.empty() ? "http://download/" + locale : download;
    return "<AutoUpdateInfo locale=\"" + locale + "\" version=\"" + version + "\" mandatory=\"" + mandatory + "\" " +
           extra + "><title>" + title + "</title><description name=\"free\">" + title +
           " free</description><description name=\"premium\">" + title +
           " premium</description><description>" + title + " default</description><premiumIcon href=\"http://icon/" +
           locale + "\"/><license href=\"http://license/" + locale + "\"/><download href=\"" + href +
           "\" size=\"1000\"/></AutoUpdateInfo>";
}

std::string OrList(const std::string& name, const std::string& requirements)
{
    std::string xml = "<AutoUpdateMatrixReqORList name=\"" + name + "\">";
    std::size_t start = 0;
    // Requirements are separated by ';'. An empty text skips the loop and gives a list without
    // children, and a trailing ';' adds nothing, as start then equals the size.
    while (start < requirements.size()) {
        std::size_t end = requirements.find(';', start);
        if (end == std::string::npos)
            end = requirements.size();
        const std::string one = requirements.substr(start, end - start);
        std::string fields[4];
        std::size_t from = 0;
        for (int i = 0; i < 4; ++i) {
            const std::size_t comma = one.find(',', from);
            // Missing fields come out empty: for "{B},1,true" the fourth search starts at the end
            // of the text, where substr returns "", and no minVersion is written.
            fields[i] = one.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            from = comma == std::string::npos ? one.size() : comma + 1;
        }
        xml += "<AutoUpdateMatrixReqOR zepaProductGUID=\"" + fields[0] + "\" state=\"" + fields[1] +
               "\" installed=\"" + fields[2] + "\"" + (fields[3].empty() ? "" : " minVersion=\"" + fields[3] + "\"") +
               "/>";
        start = end + 1;
    }
    return xml + "</AutoUpdateMatrixReqORList>";
}

} // namespace tulk::test
