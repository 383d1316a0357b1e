#pragma once

#include "core/live/LiveCollectionManager.h"
#include "core/runtime/CurrentInstance.h"
#include "tests/ui/account/search/client/SearchClient.h"
#include "ui/controls/MessageDlg.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class CLiveOption;
class IRemoteThumbRequester;

namespace tulk::test {

// The search client with the program's main window (CVadroFrame, offscreen):
// the program's live collections for the window's panes and the register
// of collections, the session's search filling their search-album slot, every command of SearchClient,
// and two of the window:
//   grab <png path> <text>    the workspace's search pane opened, the text typed and started; the
//                             album pane selects the new public search album and the thumbnail view
//                             shows its files once their thumbnails came (bounded); the window's
//                             picture; "ok <count> <with thumbnail>"
//   paint <count> <text>      the same, timed: from Start to the thumbnail view's first page painted
//                             with <count> hits in it; "ok <items> <microseconds>"
//   open <png path> <file guid> <text>
//                             the same search; the file's hit double-clicked in the thumbnail view
//                             opens in the window's image viewer; once the picture came whole
//                             (bounded), the window's picture, then the viewer's "&Twinspot"
//                             command, until the view shows its hits; "ok <width> <height> <hits>",
//                             the size of the picture shown
// The window's messages go out as event lines ("message <text>"). The
// sign-in client keeps its own contacts and albums for the network side.
class SearchFrameClient {
public:
    // `thumbs` pulls other members' thumbnails for the window's view.
    SearchFrameClient(CLiveOption& settings, IRemoteThumbRequester& thumbs,
                      std::function<void(const std::string&)> emitLine);
    ~SearchFrameClient();
    SearchFrameClient(const SearchFrameClient&) = delete;
    SearchFrameClient& operator=(const SearchFrameClient&) = delete;

    std::optional<std::string> Run(const std::string& line);

private:
    std::string Grab(const std::string& path, const std::string& text);
    std::string PaintFirstPage(int count, const std::string& text);
    std::string OpenInViewer(const std::string& path, const std::string& fileGuid, const std::string& text);

    CLiveOption& m_settings;
    IRemoteThumbRequester& m_thumbs;
    // The session's register of collections, where the album pane finds a
    // search album's files; current before the first collection is made.
    CLiveCollectionManager m_collections;
    CurrentInstance<CLiveCollectionManager>::Scope m_collectionsCurrent{m_collections};
    MessageDlgRunner m_previousRunner;
    std::unique_ptr<SearchClient> m_search;
};

} // namespace tulk::test
