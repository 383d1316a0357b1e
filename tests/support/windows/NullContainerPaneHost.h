/*
 * Gives fixed answers and keeps no state: null for collections, look-ups and records, empty texts
 * and lists, false for the yes-or-no questions. As no call has an effect on a later one, calls may
 * come in any order. A derived host that overrides a selecting call must therefore also override
 * the matching getter if the code under test reads the selection back.
 */
#pragma once

#include "app/ContainerPaneHost.h"

#include <string>
#include <vector>

namespace tulk::test {

// A main container pane whose neighbours do nothing: no status, no album
// selected, questions and dialogs answered as cancelled. Recording hosts
// derive from it and override what they record.
class NullContainerPaneHost : public IContainerPaneHost {
public:
    void SetStatusPaneText(int, const std::string&) override {}
    bool IsMainFrameForeground() const override { return false; }
    // Code run against this host has to check for null before it uses the collection.
    CBaseCollection* GetLocalAlbumFileCollection() const override { return nullptr; }
    std::string GetSelectedAlbumGuid() const override { return {}; }
    const IToolTipLookups* GetToolTipLookups() const override { return nullptr; }
    void OpenMainWindow() override {}
    void BringFrameToFront() override {}
    void FocusMainPane() override {}
    void InvalidateWorkspace() override {}
    void SetHeaderTitle(const std::string&) override {}
    void ShowAlbumInHeader(const CT_AlbumInfo&) override {}
    void ClearAlbumHeader() override {}
    // Stays null even after SelectAlbum or SelectAlbumById, which remember nothing.
    const CT_AlbumInfo* GetSelectedAlbumRecord() const override { return nullptr; }
    void SelectAlbum(const CT_AlbumInfo&) override {}
    void SelectAlbumById(int) override {}
    void OnMainViewCreated() override {}
    void ExpandContact(const std::string&) override {}
    // The record comes in as non-const, but is left unchanged here.
    void NoteAlbumOpened(CT_AlbumInfo&) override {}
    const CT_AlbumInfo* GetCurrentContactAlbumRecord() const override { return nullptr; }
    void AddAlbumViewHistory(const std::string&, const std::string&) override {}
    bool TouchAlbumsOfFile(const std::string&) override { return false; }
    void NotifyAlbumsChanged() override {}
    void PlayMediaFile(bool, const std::string&, const std::string&) override {}
    void StartTwinspotSearch() override {}
    void DownloadSelectedFiles() override {}
    void SetSortBy(int) override {}
    void SetThumbStyle(int) override {}
    void OpenChat(const std::string&) override {}
    void CommentOnFile(const std::string&, const std::string&) override {}
    void EditPicture(const std::string&) override {}
    void EditPictureWith(int, int, const std::string&) override {}
    // An empty list means that no file was copied, whatever was passed in.
    std::vector<std::string> CopySelectedFiles(const std::vector<std::string>&, bool, bool) override { return {}; }
    // The cancel answer is not zero, so a caller must compare it with the code; a plain truth test
    // would take it for consent.
    int ShowFileProperties(const std::vector<std::string>&, bool) override { return 2; } // IDCANCEL
    void AddFilesToAlbum(const std::string&) override {}
};

} // namespace tulk::test
