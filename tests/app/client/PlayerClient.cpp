/*
 * Drives the program's media player window by text commands and reports what it shows. The
 * constructor makes the window the stream manager's player and begins to count and close modal
 * windows; the destructor puts the earlier message runner back and destroys the window. Run checks
 * the command's name and word count, then lets the event loop turn through DeliverEvents, which
 * also notes the titles seen, and only then carries the command out. Play empties the noted
 * titles, so they belong to the latest play.
 */
#include "tests/app/client/PlayerClient.h"

#include "app/MediaPlayerInstance.h"
#include "core/settings/LiveOption.h"
#include "database/albums/FileAlbumCmds.h"
#include "database/dispatch/DBFrontEnd.h"
#include "database/dispatch/DbCall.h"
#include "database/media/MediaFileCache.h"
#include "database/tables/Tables.h"
#include "media/MediaStreamMgr.h"
#include "netcore/shared/NetworkApplication.h"
#include "ui/account/player/PlayerCommands.h"
#include "ui/account/player/windows/MediaCtrlBarWnd.h"
#include "ui/account/player/windows/MediaInfoWnd.h"
#include "ui/account/player/windows/MediaPlayerViewWnd.h"
#include "ui/account/player/windows/MediaPlayerWnd.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace tulk::test {

namespace {

// Play writes this date in a new record and Cached passes it to the cache lookup. The two must
// stay equal for the copy of such a file to be found.
constexpr char kFilmDate[] = "20260102 03:04:05";

} // namespace

PlayerClient::PlayerClient(CLiveOption& settings) : m_settings(settings)
{
    m_player = GetMediaPlayerWnd(m_settings);
    // Without a window the stream manager keeps the player it had, and Run answers "error player"
    // to each line it knows.
    if (m_player)
        GetMediaStreamMgr()->SetPlayerWindow(m_player->Target());
    // A message would stand as a modal question: the sign-in client closes
    // each at once, and this one counts it too.
    m_previousRunner = SetMessageDlgRunner([this](CMessageDlg&) { ++m_modals; });
    // Any other modal window runs its own loop, in which this timer fires.
    m_modalWatch.setInterval(20);
    // The timer is also the context object, so the connection ends with it and the captured
    // pointer is not used afterwards. One tick closes one window; a window below it waits for the
    // next tick.
    QObject::connect(&m_modalWatch, &QTimer::timeout, &m_modalWatch, [this] {
        if (QWidget* const modal = QApplication::activeModalWidget()) {
            ++m_modals;
            modal->close();
        }
    });
    m_modalWatch.start();
}

PlayerClient::~PlayerClient()
{
    (void)SetMessageDlgRunner(std::move(m_previousRunner));
    DestroyMediaPlayerWnd(m_settings);
}

// The window's posted messages and timers run on this thread's event loop,
// which turns only while a line is answered; a timer's tick is a turn of its
// own, so each title it shows is seen.
void PlayerClient::DeliverEvents()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const std::string title = m_player ? m_player->ControlBar().Info().Title().toStdString() : std::string();
        // Only a change is kept: A, A, B, A becomes A, B, A. After Play has cleared the list, the
        // first turn adds whatever title stands then, even an empty one.
        if (m_titles.empty() || m_titles.back() != title)
            m_titles.push_back(title);
    } while (std::chrono::steady_clock::now() < until);
}

std::optional<std::string> PlayerClient::Run(const std::string& line)
{
    std::istringstream stream(line);
    const std::vector<std::string> words{std::istream_iterator<std::string>(stream),
                                         std::istream_iterator<std::string>()};
    if (words.empty())
        return std::nullopt;
    const std::string& name = words[0];
    // The word count belongs to the match: "wplay x" is handed back as unknown, not answered with
    // an error. The check comes before DeliverEvents, so lines meant for others do not cost its 50
    // ms.
    const bool known = (name == "wplay" && words.size() == 3) || (name == "wstate" && words.size() == 1)
        || (name == "wtitles" && words.size() == 1) || (name == "wcached" && words.size() == 2) || (name == "set" && words.size() == 3)
        || (name == "stopwriters" && words.size() == 1) || (name == "wmodals" && words.size() == 1)
        || (name == "wpicture" && words.size() == 1);
    if (!known)
        return std::nullopt;
    DeliverEvents();
    if (!m_player)
        return "error player";
    if (name == "wplay")
        return Play(words[1], words[2]);
    if (name == "wstate")
        return State();
    if (name == "wtitles") {
        std::string titles;
        for (const std::string& title : m_titles)
            titles += (titles.empty() ? "" : "|") + title;
        return "ok " + titles;
    }
    if (name == "wcached")
        return Cached(words[1]);
    if (name == "wmodals")
        return "ok " + std::to_string(m_modals);
    if (name == "wpicture")
        return Picture();
    if (name == "set") {
        m_settings.SetDWORD(words[1], static_cast<std::uint32_t>(std::stoul(words[2])), true);
        return "ok";
    }
    // The known name left over is "stopwriters". A name added to the list above needs its own
    // branch before this line, or it would stop the streams.
    return StopWriters();
}

std::string PlayerClient::Play(const std::string& owner, const std::string& file)
{
    // The record a view of the owner's album would have left.
    const bool known = DB_Call([file](CLiveDB& database) {
                           CT_FileInfo record;
                           CGetFileInfoCmd read(file, &record);
                           (void)read.Execute(database);
                           // Execute's result is not used, as a record left without its GUID
                           // already says that the file is unknown. A call that yields no value
                           // counts the same.
                           return !record.FileGUID.GetValue().empty();
                       }).value_or(false);
    if (!known) {
        CT_FileInfo record;
        record.FileGUID.SetValue(file);
        record.Name.SetValue("film.mp4");
        record.OwnerClientGUID.SetValue(owner);
        record.ContentTypeFlag.SetValue("0003");
        record.Date.SetValue(kFilmDate);
        if (DB_AddRecord(&record) != 1)
            return "error database";
    }
    m_titles.clear();
    m_player->PlayMediaItem(false, "", file);
    return "ok";
}

std::string PlayerClient::State()
{
    const MediaPlayback& playback = m_player->Playback();
    const auto close = m_player->StateOf(player::kCmdCloseFile);
    const std::string local = playback.LocalPath().empty() ? "-" : playback.LocalPath();
    // A missing command state counts as disabled. The title stands last, behind its bar, so blanks
    // in it do not shift the fields before it.
    return "ok " + std::to_string(playback.HasGraph() ? 1 : 0) + " " +
        std::to_string(playback.HasStreamSource() ? 1 : 0) + " " + std::to_string(close && close->enabled ? 1 : 0) +
        " " + local + " | " + m_player->ControlBar().Info().Title().toStdString();
}

std::string PlayerClient::Picture()
{
    const control_bar_texts::Times& times = m_player->ControlBar().Info().Times();
    // 1 hour, 2 minutes and 3 seconds give 3600 + 120 + 3 = 3723.
    const int seconds = times.currentHours * 3600 + times.currentMinutes * 60 + times.currentSeconds;
    const QImage frame = m_player->View().LastFrame();
    // A null image has no pixel to read, hence the -1. In a picture of 320 by 240 the pixel read
    // is (160, 120).
    const int red = frame.isNull() ? -1 : qRed(frame.pixel(frame.width() / 2, frame.height() / 2));
    return "ok " + std::to_string(seconds) + " " + std::to_string(red);
}

std::string PlayerClient::Cached(const std::string& file)
{
    std::string key;
    std::string path;
    const int found = MediaFileCache_FindCachedFile(file, kFilmDate, MediaFileCache_MakeStreamKey(key, "ORIG", -1), path);
    return "ok " + std::to_string(found == 1 ? 1 : 0);
}

std::string PlayerClient::StopWriters()
{
    CMediaStreamMgr& manager = *GetMediaStreamMgr();
    std::vector<std::string> keys;
    // The keys are gathered before the first stop, so stopping does not disturb a walk over the
    // manager's streams. The answer counts the streams found.
    manager.ListActiveStreams(keys, CMediaStreamMgr::kWriterStream);
    for (const std::string& key : keys)
        manager.StopStream(key);
    return "ok " + std::to_string(keys.size());
}

} // namespace tulk::test
