#pragma once

#include "media/streaming/INetReaderStatus.h"
#include "platform/dshow/Interfaces.h"

#include <string>

// How the media player builds the graph of a local file: movie-source files
// through the movie source, MP3 files through the MP3 frame source and the
// system's MP3 decoder, everything else by the graph's own choice.
namespace player_graph {

// Filter names in the graph.
inline constexpr const char16_t* kQuickTimeSourceName = u"QuickTime Source Filter";
inline constexpr const char16_t* kMp3SourceName = u"MP3 Source Filter";
inline constexpr const char16_t* kMp3DecoderName = u"MP3 Decoder";

platform::HRESULT BuildGraphForFile(const std::u16string& path, platform::IGraphBuilder* graph);
// Adds the source by class id, loads the file and renders every pin.
platform::HRESULT AddSourceAndRender(const std::u16string& path, platform::IGraphBuilder* graph,
                                     platform::REFCLSID clsid, const char16_t* name);
// There is no other decoder to fall back on.
platform::HRESULT BuildMp3Graph(const std::u16string& path, platform::IGraphBuilder* graph);
// The first filter that is a network stream source; kNoStreamSource when
// none is.
platform::HRESULT FindStreamSource(platform::IGraphBuilder* graph, INetReaderStatus** source);

// The name a player shows for a path: its file part without the extension.
std::string DisplayName(const std::string& path);

} // namespace player_graph
