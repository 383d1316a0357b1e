/*
 * Answers for the dialogs and services behind IFrameServices without opening or running them. The
 * dialog methods go through Dialog, which logs a text and looks the same text up in `answers`;
 * other actions log through Call, and plain queries such as PluginCount just return what the test
 * set. Watched-folder and database requests take a callback, which either runs before the method
 * returns or waits in a list until the test runs it, so a test can look at the state in between.
 */
#pragma once

#include "app/FrameServices.h"
#include "ui/controls/DialogTemplate.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Other subsystems as answers set by the test; records every call. Chat
// windows are plain top-level widgets.
class FakeFrameServices : public IFrameServices {
public:
    int ConnectionStatus(QWidget*) override { return Dialog("ConnectionStatus"); }
    int ManageTransfers(QWidget*) override { return Dialog("ManageTransfers"); }
    // The page is part of the key: answers["Options 3"] applies to page 3 and to no other.
    int Options(QWidget*, int startPage) override { return Dialog("Options " + std::to_string(startPage)); }
    int AddAlbum(QWidget*) override { return Dialog("AddAlbum"); }
    int AddAlbumWizard(int& choice) override
    {
        // Written whatever the answer is, so the caller gets a choice even when the dialog returns
        // IDCANCEL.
        choice = wizardChoice;
        return Dialog("AddAlbumWizard");
    }
    int ScanFolderIntoAlbums(QWidget*, const std::string&) override { return Dialog("ScanFolderIntoAlbums"); }
    int WatchedFolders(QWidget*, std::uint32_t message, bool& albumsMade) override
    {
        // Set on cancel too, independently of the returned answer.
        albumsMade = watchedAlbumsMade;
        return Dialog("WatchedFolders " + std::to_string(message));
    }
    int QuickShare(const std::string& album, QWidget*) override { return Dialog("QuickShare " + album); }
    int QuickShareTo(const std::string& album, const ShareRecipient& recipient, QWidget*) override
    {
        // Only the recipient's name enters the key, and an answer set for "QuickShare " plus the
        // album alone does not apply here.
        return Dialog("QuickShare " + album + " to " + recipient.name);
    }
    int InviteHistory() override { return Dialog("InviteHistory"); }
    int AlbumHistory() override { return Dialog("AlbumHistory"); }
    int FileHistory() override { return Dialog("FileHistory"); }
    int ConfirmSignIn(QWidget*) override { return Dialog("ConfirmSignIn"); }
    int AddContact(QWidget*) override { return Dialog("AddContact"); }
    int GroupManager() override { return Dialog("GroupManager"); }
    int BlockedContacts() override { return Dialog("BlockedContacts"); }
    int Watermarks(QWidget*) override { return Dialog("Watermarks"); }
    int PluginProperties(QWidget*) override { return Dialog("PluginProperties"); }
    int Inbox(QWidget*) override { return Dialog("Inbox"); }
    int DatabaseMaintenance(QWidget*) override { return Dialog("DatabaseMaintenance"); }
    int TranscodeHelper(QWidget*) override { return Dialog("TranscodeHelper"); }
    void CommentOnContactFile(QWidget*, const std::string& owner, const std::string& file) override
    {
        Call("Comment " + owner + " " + file);
    }
    void About() override { Call("About"); }
    void Help() override { Call("Help"); }
    void ClearSearchResults() override { Call("ClearSearchResults"); }
    void StartTwinspotSearch(CLiveThumbObject&) override { Call("StartTwinspotSearch"); }
    void DownloadFiles(const std::vector<std::string>& files, QWidget*) override
    {
        // Logs how many files were asked for, not which: two files give "DownloadFiles 2".
        Call("DownloadFiles " + std::to_string(files.size()));
    }
    std::uint32_t PluginCount() override { return plugins; }
    QWidget* CreateChatWindow(const std::string& contact) override
    {
        Call("CreateChatWindow " + contact);
        return new QWidget; // a top-level window that the test or the map destroys
    }
    std::optional<std::string> ContactName(const std::string& userGuid) override
    {
        const auto found = contacts.find(userGuid);
        // An unknown contact gives nullopt, which differs from a known contact with an empty name.
        return found == contacts.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    // The watched-folder worker's answers come back at once, or, while
    // `holdScans`, when the test lets them.
    bool ApplyWatchedFolderShellChange(std::uintptr_t, std::uintptr_t, std::function<void(int)> done) override
    {
        Call("Apply");
        // The capture copies changeWork now, so changing the field while the answer is held does
        // not alter that answer. The method returns true either way.
        Answer([done, work = changeWork] { done(work); });
        return true;
    }
    bool ScanWatchedFolders(const CCacheWatched&, std::function<void(int)> done) override
    {
        Call("Scan");
        // scanFound is fixed at the time of the request in the same way, so successive held scans
        // can carry different results.
        Answer([done, found = scanFound] { done(found); });
        return true;
    }
    void NotifyAlbumsChanged(int flag) override { Call("NotifyAlbumsChanged " + std::to_string(flag)); }
    // The database's answer comes back at once, or, while `holdDatabase`,
    // when the test lets it.
    void AfterDatabaseWork(std::function<void()> then) override
    {
        // Logged before the work runs, so whatever `then` logs comes later in `calls`.
        Call("AfterDatabaseWork");
        if (holdDatabase)
            held.push_back(std::move(then));
        else
            then();
    }
    bool IsForegroundNonDialog() override { return foregroundNonDialog; }
    void BringToFront(QWidget&) override { Call("BringToFront"); }
    void FlashWindow(QWidget&, int times) override { Call("Flash " + std::to_string(times)); }

    int Dialog(const std::string& name)
    {
        Call(name);
        const auto found = answers.find(name);
        // A dialog without a set answer counts as cancelled, so a test names just those it wants
        // to go on.
        return found == answers.end() ? IDCANCEL : found->second;
    }
    void Call(const std::string& what) { calls.push_back(what); }
    // Shell changes and scans share one list, in the order they were asked. Clearing holdScans
    // releases nothing already held; the test calls those entries itself.
    void Answer(std::function<void()> answer)
    {
        if (holdScans)
            heldScans.push_back(std::move(answer));
        else
            answer();
    }
    // Matches the full text with its arguments: "Options 3" is not counted by Count("Options").
    int Count(const std::string& what) const
    {
        int count = 0;
        for (const std::string& call : calls)
            count += call == what ? 1 : 0;
        return count;
    }

    // Keyed by the exact text that Dialog logs, arguments included.
    std::map<std::string, int> answers;
    std::map<std::string, std::string> contacts;
    std::uint32_t plugins = 0;
    int wizardChoice = 0;
    bool watchedAlbumsMade = false;
    int changeWork = 1;
    int scanFound = 0;
    bool holdScans = false;
    // A held answer that leads to another scan while holdScans is set appends here, so move the
    // list out before looping over it. The same goes for `held` and holdDatabase.
    std::vector<std::function<void()>> heldScans;
    bool holdDatabase = false;
    std::vector<std::function<void()>> held;
    bool foregroundNonDialog = true;
    std::vector<std::string> calls;
};
