// Peer album-list replies (the largest answer a contact's client reads while
// browsing) written and read through the protocol classes, beside a raw expat
// parse of the same bytes that builds no tree: the distance between the two
// is what the element tree and the binding cost.
#include "bench/TurnTimer.h"
#include "core/xml/XmlDocument.h"
#include "protocol/PeerAlbumMessages.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kReplies = 10000;

std::string Guid(char kind, int n, int k)
{
    char text[33];
    std::snprintf(text, sizeof text, "%c%015X%016X", kind, static_cast<unsigned>(n), static_cast<unsigned>(k));
    return text;
}

ccm::AlbumInfo& AddAlbum(std::vector<std::unique_ptr<ccm::AlbumInfo>>& list, int reply, int index)
{
    list.push_back(std::make_unique<ccm::AlbumInfo>());
    ccm::AlbumInfo& album = *list.back();
    album.AlbumGUID = Guid('A', reply, index);
    album.Name = "Album " + std::to_string(index) + " of contact " + std::to_string(reply);
    album.Description = "Pictures & clips <" + std::to_string(index) + ">";
    album.Rating = "0001";
    album.Type = index % 2 ? "0001" : "0002";
    album.FileCount = 10 + index * 7;
    album.ModifiedDate = "20260101 10:00:00";
    return album;
}

// A reply to GetAlbumInfoList with the hierarchy: three top albums, two of
// them with sub-albums, one of those with a sub-album of its own (7 albums).
std::unique_ptr<ccm::message> MakeReply(int reply)
{
    auto msg = std::make_unique<ccm::message>();
    msg->response = std::make_unique<ccm::response>();
    auto& top = msg->response->Add<ccm::GetAlbumInfoListResponse>().AlbumInfos;
    ccm::AlbumInfo& first = AddAlbum(top, reply, 0);
    ccm::AlbumInfo& nested = AddAlbum(first.AlbumInfos, reply, 1);
    AddAlbum(nested.AlbumInfos, reply, 2);
    AddAlbum(first.AlbumInfos, reply, 3);
    ccm::AlbumInfo& second = AddAlbum(top, reply, 4);
    AddAlbum(second.AlbumInfos, reply, 5);
    AddAlbum(top, reply, 6);
    ccm::AddSuccessAck(*msg->response);
    return msg;
}

const std::vector<std::unique_ptr<ccm::message>>& Replies()
{
    static const auto replies = [] {
        std::vector<std::unique_ptr<ccm::message>> all;
        all.reserve(kReplies);
        for (int i = 0; i < kReplies; ++i)
            all.push_back(MakeReply(i));
        return all;
    }();
    return replies;
}

const std::vector<std::string>& ReplyTexts()
{
    static const auto texts = [] {
        std::vector<std::string> all;
        all.reserve(kReplies);
        for (const auto& reply : Replies()) {
            all.emplace_back();
            SaveXmlToString(*reply, all.back());
        }
        return all;
    }();
    return texts;
}

std::size_t TotalBytes()
{
    std::size_t bytes = 0;
    for (const std::string& text : ReplyTexts())
        bytes += text.size();
    return bytes;
}

void Report(benchmark::State& state)
{
    state.counters["msgs/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kReplies, benchmark::Counter::kIsRate);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(TotalBytes()));
}

void BM_WriteAlbumListReplies(benchmark::State& state)
{
    const auto& replies = Replies();
    std::string text;
    for (auto _ : state) {
        for (const auto& reply : replies) {
            SaveXmlToString(*reply, text);
            benchmark::DoNotOptimize(text.data());
        }
    }
    Report(state);
}

void ReadReplies()
{
    for (const std::string& text : ReplyTexts()) {
        ccm::message reply;
        LoadXmlFromString(text, reply);
        benchmark::DoNotOptimize(reply.response.get());
    }
}

void BM_ReadAlbumListReplies(benchmark::State& state)
{
    for (auto _ : state)
        ReadReplies();
    Report(state);
}

void BM_WriteAndReadAlbumListReplies(benchmark::State& state)
{
    const auto& replies = Replies();
    std::string text;
    for (auto _ : state) {
        for (const auto& reply : replies) {
            SaveXmlToString(*reply, text);
            ccm::message back;
            LoadXmlFromString(text, back);
            benchmark::DoNotOptimize(back.response.get());
        }
    }
    Report(state);
}

void XMLCALL CountStart(void* userData, const XML_Char*, const XML_Char**)
{
    ++*static_cast<long*>(userData);
}

void XMLCALL IgnoreEnd(void*, const XML_Char*) {}

void XMLCALL IgnoreText(void*, const XML_Char*, int) {}

// One parser per message, as a receiver makes one per document. The callbacks
// are those the reader sets (so expat hands over the same pieces) and only
// count elements, so expat does its whole job and nothing more. False when
// expat refused a reply.
bool ParseRaw(long& elements)
{
    bool ok = true;
    for (const std::string& text : ReplyTexts()) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &elements);
        XML_SetElementHandler(parser, CountStart, IgnoreEnd);
        XML_SetCharacterDataHandler(parser, IgnoreText);
        ok = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK && ok;
        XML_ParserFree(parser);
    }
    return ok;
}

void BM_ExpatRawParse(benchmark::State& state)
{
    long elements = 0;
    for (auto _ : state) {
        if (!ParseRaw(elements))
            state.SkipWithError("expat refused a reply");
    }
    benchmark::DoNotOptimize(elements);
    Report(state);
}

// Reading through the protocol classes against the raw parse, the two in
// turns (see TurnTimer): "ratio" is the reading's time in expat's.
void BM_ReadAgainstExpat(benchmark::State& state)
{
    constexpr int kRounds = 11;
    long elements = 0;
    for (auto _ : state) {
        const TurnTimer::Medians medians = TurnTimer::Run(kRounds, ReadReplies, [&] { ParseRaw(elements); });
        state.counters["read_ms"] = medians.first * 1e3;
        state.counters["expat_ms"] = medians.second * 1e3;
        state.counters["ratio"] = medians.ratio;
    }
    benchmark::DoNotOptimize(elements);
}

} // namespace

BENCHMARK(BM_WriteAlbumListReplies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAlbumListReplies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAndReadAlbumListReplies)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatRawParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAgainstExpat)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
