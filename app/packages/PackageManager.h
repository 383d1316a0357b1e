#pragma once

#include "app/packages/PackageHeader.h"
#include "core/live/LiveCollection.h"
#include "core/live/LiveObjectManager.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class PackageFile;

namespace TrevantaScriptedPackage {

class CLivePackage;

// One node of the placement tree; nodes never move and are never removed
// while the manager lives.
struct PlacementNode {
    int id = 0;
    int order = 0;
    std::string name;
    std::vector<int> packages; // collection ids, in order of adding
    std::vector<int> children; // node ids, in order of creation
};

// Placement ids that changed while packages were added; at most 126 are
// kept, further ones are dropped.
struct ChangedPlacements {
    static constexpr std::size_t kMax = 126;
    std::vector<int> ids;
    void Add(int id)
    {
        if (ids.size() < kMax)
            ids.push_back(id);
    }
};

// The installed packages of this user as a live collection, their registry
// records below one per-user key, and the tree of named placements that
// windows show them in. Used from the UI thread; the tree and the name table
// are guarded by a lock of their own.
class CPackageManager : public CLiveCollection {
public:
    // Loads every record of the packages key.
    CPackageManager();
    ~CPackageManager() override;

    static CPackageManager* GetInstance();
    // The instance when one was made, else null; makes none.
    static CPackageManager* ExistingInstance();
    static void DestroyInstance();

    // 0 installed; 100 same version installed; 101 newer installed; -100
    // prerequisites missing (listed in `missing`); -101 "extract" failed;
    // -2, -3, -4 unreadable. A newer version replaces the installed object
    // and its record.
    int Install(const char* clientId, const char* path, std::vector<PackageId>& missing);
    // False for an unknown id; -1 is the root.
    bool GetPlacement(int id, PlacementNode& out) const;
    // The last node of the path, made where missing.
    int InsertPlacement(const std::string& path, ChangedPlacements* changed);

    // Whether the name ends in ".zrp", case ignored: the one test of a
    // package file name.
    static bool IsPackageFileName(const std::string& path);
    // Runs the action of the installed package that this file is (same
    // uuid and same file); a file the manager did not install runs nothing
    // and answers -2.
    int RunInstalledPackageAction(const std::string& path, const char* clientId, const char* action);

    // The packages key below HKEY_CURRENT_USER.
    static std::string PackagesKeyPath();

private:
    void LoadRecords();
    int AddPackageLocked(std::unique_ptr<PackageFile> package, ChangedPlacements* changed);
    int InsertPlacementLocked(const std::string& path, ChangedPlacements* changed);
    std::string TranslateLocked(const std::string& name);
    PlacementNode* Node(int id);
    // The installed package with the uuid, with a reference; null when none.
    CLivePackage* FindInstalled(const std::string& uuid) const;

    CLiveObjectManager m_objects;
    mutable std::mutex m_lock;
    PlacementNode m_root;
    std::map<int, std::unique_ptr<PlacementNode>> m_nodes;
    int m_nextId = 1;
    std::map<std::string, std::string> m_names;
};

} // namespace TrevantaScriptedPackage
