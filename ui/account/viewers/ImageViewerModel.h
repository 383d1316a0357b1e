#pragma once

#include "core/live/LiveObject.h"
#include "ui/account/viewers/ViewerAction.h"

#include <cstdint>
#include <string>

class CBaseCollection;
class CLiveOption;
class CollectionCursor;
class CT_FileInfo;
class IImageViewerHost;

// The image viewer's hold on its collection: a cursor in the collection's
// order, the item being shown with its file record, and the commands that
// work on that item without a window (navigation, rotation, the display
// toggles, play, chat and comment). UI thread only.
class CImageViewerModel {
public:
    explicit CImageViewerModel(IImageViewerHost& host);
    ~CImageViewerModel();
    CImageViewerModel(const CImageViewerModel&) = delete;
    CImageViewerModel& operator=(const CImageViewerModel&) = delete;

    // Lets go of the previous collection and puts a cursor on the item of
    // the new one; a null collection only lets go.
    void Attach(CBaseCollection* collection, int itemId);
    void Detach();
    CBaseCollection* GetCollection() const { return m_collection; }
    bool HasCursor() const { return m_cursor != nullptr; }
    // The cursor's item id, 0 when there is none.
    int GetCurrentItemId() const;
    bool HasPrevious() const;
    bool HasNext() const;
    // First, Previous, Next or Last when the cursor can move that way; true
    // when it moved.
    bool Move(ViewerAction where);

    // Holds the cursor's item as the current one; false (and no item held)
    // without an item or its file record.
    bool TakeCursorItem();
    CLiveObject* GetItem() const { return m_item.get(); }
    CT_FileInfo* GetRecord() const { return m_record; }
    bool IsLocal() const;
    bool IsPicture() const;
    std::string GetFileGuid() const;
    // The watched local path of the item (empty for others' files and until
    // set for the item taken).
    void SetLocalPath(std::string path) { m_localPath = std::move(path); }
    const std::string& GetLocalPath() const { return m_localPath; }

    // Turns the item by ±90 degrees: "Rotation" brought into 0..359, ResX
    // and ResY swapped, the row written and, for a local file, its albums
    // touched in the same database command; contacts hear of a shared one.
    bool Rotate(int degrees);

    // "ShowWatermarks" inverted, and "ResampleQuality" between 1 and 0,
    // written without forcing; each answers the new value.
    static std::uint32_t ToggleShowWatermarks(CLiveOption& settings);
    static std::uint32_t ToggleResampleQuality(CLiveOption& settings);

    // Hands an item that is not shown as a picture to the media player.
    bool Play(bool pictureShown);
    // Chat with or comment to the owner of another member's file, when the
    // owner is a contact; chat refusals are told by their texts.
    bool ChatWithOwner();
    bool CommentToOwner();

private:
    IImageViewerHost& m_host;
    CBaseCollection* m_collection = nullptr;
    CollectionCursor* m_cursor = nullptr;
    CLiveObjectPtr<CLiveObject> m_item;
    CT_FileInfo* m_record = nullptr; // the item's
    std::string m_localPath;
};
