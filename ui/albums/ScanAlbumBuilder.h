#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CLiveOption;
class CPrivateAccessSelection;
class IScanAlbumBuilderProgressCallback;
struct WFFileEntry;

// The "Instant Album Builder": walks a folder tree on a thread of its own and
// makes every folder that holds accepted media files one of the member's
// albums named after the folder, sub-folders sub-albums of their parent's
// album. An album that exists with that name in that place is reused, so a
// second scan adds only what is new and writes nothing for unchanged files.
// Window-free: progress goes to the callback, whose implementer posts it on.
class ScanAlbumBuilder {
public:
    // What the scan reads from the options store when it starts.
    struct Settings {
        std::uint32_t minSizePreset = 0; // "ImageSelectMinSize": 1, 2, 3 or none
        bool pictures = true;
        bool video = true;
        bool audio = true;
        bool adult = false;
        bool isPrivate = false;
        bool offline = false;
        static Settings Read(CLiveOption& options);
    };

    // The selection (may be null) stays the caller's and must outlive the
    // scan; it gives the private access of every album made.
    ScanAlbumBuilder(std::string rootPath, const CPrivateAccessSelection* selection, bool scanSubFolders,
                     bool copyFirst);
    // Waits for the scan thread.
    ~ScanAlbumBuilder();
    ScanAlbumBuilder(const ScanAlbumBuilder&) = delete;
    ScanAlbumBuilder& operator=(const ScanAlbumBuilder&) = delete;

    void SetCallback(IScanAlbumBuilderProgressCallback* callback);
    // Clears the callback when it is the given one: the walk stops at its
    // next entry, still recording what it had accepted, and reports nothing
    // more.
    void DetachCallback(IScanAlbumBuilderProgressCallback* callback);
    // Starts the scan thread (once).
    void Start();
    void WaitForThread();

    // The album name of the scan's root folder: "(Scan Root)" for an empty
    // path, "(Drive name)" for a mount point, else its last component.
    static std::string RootAlbumName(const std::string& path);
    // Whether width by height meets the preset (1: 307200 pixels, 2: 480000,
    // 3: 1000000; any other: no minimum).
    static bool MeetsMinimumPictureSize(std::uint32_t preset, int width, int height);

private:
    struct FolderNode;

    void Run();
    void LoadIgnoredFolders();
    bool IsIgnored(const std::string& folder) const;
    void Walk(const std::string& folder, const std::shared_ptr<FolderNode>& node);
    bool AcceptFile(const std::string& folder, const std::string& name, std::string& recordFolder,
                    WFFileEntry& file);
    // Whether the options take files of the content type ("0001" to "0003").
    bool IsWantedKind(const std::string& contentType) const;
    bool MakeScanCopiesFolder(const std::string& source, std::string& recordFolder);
    void Record(const std::string& folder, FolderNode& node, std::vector<WFFileEntry>& files);
    bool EnsureAlbum(FolderNode& node);
    // The member's own top-level album of the name (left empty when none);
    // false when it could not be looked up.
    bool FindTopLevelAlbum(const std::string& name, std::string& albumGuid) const;
    // The first child album of the parent, in the order of their GUIDs,
    // whose name is the folder's (left empty when none); false when the
    // children could not be read.
    static bool FindSubAlbum(const std::string& parentGuid, const std::string& name, std::string& albumGuid);

    std::atomic<IScanAlbumBuilderProgressCallback*> m_callback{nullptr};
    std::vector<std::string> m_ignoredFolders;
    Settings m_settings;
    std::string m_rootPath;
    const CPrivateAccessSelection* m_selection;
    bool m_scanSubFolders;
    bool m_copyFirst;
    bool m_stopped = false; // the walk was stopped: every folder above ends too
    std::string m_machineGuid;
    std::string m_clientGuid;
    std::thread m_thread;
};
