/*
 * Keeps the user's installed packages as live objects, each with a registry record, and lists
 * their collection ids in a tree of named placements. The constructor loads the saved records;
 * Install takes a package file through version, prerequisite and "extract" checks before it
 * changes the record, the collection or the tree, and then fires an event. Both routes end in
 * AddPackageLocked. Functions whose names end in Locked expect the caller to hold m_lock, which is
 * not recursive.
 */
#include "app/packages/PackageManager.h"

#include "app/packages/LivePackage.h"
#include "app/packages/PackageFile.h"
#include "core/live/ArgList.h"
#include "core/live/LiveEvent.h"
#include "core/text/AsciiText.h"
#include "core/text/StringIds.h"
#include "core/text/StringTable.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <filesystem>

using namespace platform;

namespace TrevantaScriptedPackage {

namespace {

// Sent as the first argument of the event that Install fires.
constexpr std::uintptr_t kPlacementsChanged = 10;
constexpr unsigned kFirstPlacementName = 10000;

std::unique_ptr<CPackageManager>& Instance()
{
    static std::unique_ptr<CPackageManager> instance;
    return instance;
}

// Closes its registry key at the end of the scope. Out() does not close a key already held, so use
// each object for one open call.
class Key {
public:
    Key() = default;
    ~Key()
    {
        if (m_key)
            (void)RegCloseKey(m_key);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* Out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

// Compares the files on disk rather than the spelling of the paths; an error, such as a missing
// file, counts as not the same.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

} // namespace

CPackageManager::CPackageManager()
{
    // Must be set before the records load: an empty placement path resolves to the root, and
    // AddPackageLocked looks that id up again through Node, which knows the root only as -1.
    m_root.id = -1;
    LoadRecords();
}

CPackageManager::~CPackageManager()
{
    RemoveAll();
}

CPackageManager* CPackageManager::GetInstance()
{
    if (!Instance())
        Instance() = std::make_unique<CPackageManager>();
    return Instance().get();
}

CPackageManager* CPackageManager::ExistingInstance()
{
    return Instance().get();
}

void CPackageManager::DestroyInstance()
{
    Instance().reset();
}

std::string CPackageManager::PackagesKeyPath()
{
    return LoadStringResource(IDS_PACKAGES_KEY).value_or("");
}

void CPackageManager::LoadRecords()
{
    SetNotify(false);
    {
        const std::lock_guard guard(m_lock);
        Key packages;
        if (RegCreateKeyEx(HKEY_CURRENT_USER, PackagesKeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, packages.Out(), nullptr)
            == ERROR_SUCCESS) {
            for (DWORD index = 0;; ++index) {
                char name[128];
                // The call overwrites the length with that of the name found, so it is set anew
                // for each subkey.
                DWORD length = sizeof name;
                if (RegEnumKeyEx(packages.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr)
                    != ERROR_SUCCESS)
                    break;
                Key record;
                // A record that cannot be opened or loaded is passed over and the others still
                // load.
                if (RegOpenKeyEx(packages.get(), name, 0, KEY_READ, record.Out()) != ERROR_SUCCESS)
                    continue;
                auto package = std::make_unique<PackageFile>();
                if (package->LoadFromRegistry(record.get()) == 0)
                    AddPackageLocked(std::move(package), nullptr);
            }
        }
    }
    SetNotify(true);
}

// The caller owns the returned reference and hands it to a CLiveObjectPtr with Attach. The cast
// relies on the collection holding CLivePackage objects, the type AddPackageLocked creates.
CLivePackage* CPackageManager::FindInstalled(const std::string& uuid) const
{
    CLiveObject* object = nullptr;
    if (!GetObjectByKey(uuid.c_str(), &object))
        return nullptr;
    return static_cast<CLivePackage*>(object);
}

int CPackageManager::Install(const char* clientId, const char* path, std::vector<PackageId>& missing)
{
    missing.clear();
    auto package = std::make_unique<PackageFile>();
    if (const int result = package->Read(path); result < 0)
        return result;
    const PackageHeader& header = package->Header();
    const PackageId id = header.Id();
    bool replaces = false;
    if (CLiveObjectPtr<CLivePackage> installed; installed.Attach(FindInstalled(id.uuid)), installed) {
        const PackageId old = installed->Package().Header().Id();
        // A file of version 1.2 against an installed 1.10 gives -1 and is refused as older; 2.0
        // against 1.10 gives 1 and replaces it.
        const int order = ComparePackageVersions(id.major, id.minor, old.major, old.minor);
        if (order < 0)
            return 101;
        if (order == 0)
            return 100;
        replaces = true;
    }
    // Goes through the whole list instead of stopping at the first gap, so that the caller learns
    // of each missing package. An equal or higher installed version meets the need.
    for (std::size_t i = 0; i < header.PrerequisiteCount(); ++i) {
        const PackageId needed = header.Prerequisite(i);
        CLiveObjectPtr<CLivePackage> have;
        have.Attach(FindInstalled(needed.uuid));
        const bool met = have
            && ComparePackageVersions(have->Package().Header().Id().major, have->Package().Header().Id().minor,
                                      needed.major, needed.minor)
                >= 0;
        if (!met)
            missing.push_back(needed);
    }
    if (!missing.empty())
        return -100;
    // Runs before the record, the collection and the tree are touched, so a -1 leaves them as they
    // were. Other results, including the 0 of a package without a usable script, let the install
    // go on.
    if (package->RunAction(clientId, "extract", 0, 0) == -1)
        return -101;

    // The key is named by uuid alone, so a newer version writes into the record of the one it
    // replaces.
    Key record;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, (PackagesKeyPath() + "\\" + id.uuid).c_str(), 0, nullptr,
                       REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, record.Out(), nullptr)
        == ERROR_SUCCESS)
        (void)package->SaveToRegistry(record.get());

    ChangedPlacements changed;
    SetNotify(false);
    // The old id is looked up before the removal, while the uuid still leads to it; the tree knows
    // packages by that id only.
    if (replaces) {
        // The older version leaves the collection and every placement.
        const int oldId = FindId(id.uuid.c_str());
        (void)RemoveByKey(id.uuid.c_str());
        const std::lock_guard guard(m_lock);
        const auto forget = [oldId](PlacementNode& node) { std::erase(node.packages, oldId); };
        // The root is not in m_nodes and needs its own call.
        forget(m_root);
        for (auto& [nodeId, node] : m_nodes)
            forget(*node);
    }
    {
        const std::lock_guard guard(m_lock);
        AddPackageLocked(std::move(package), &changed);
    }
    SetNotify(true);

    // Fired after m_lock is released, so a handler can call GetPlacement without deadlock. If the
    // first package placed is new at "A\B", with both nodes missing, the arguments are 10, 3, -1,
    // 1, 2: the code, the count, then the root, A and B.
    CLiveEvent* event = nullptr;
    if (GetEvent(&event) && event) {
        ArgList args;
        args.Add(kPlacementsChanged);
        args.Add(changed.ids.size());
        for (const int changedId : changed.ids)
            args.AddValue(changedId);
        event->Fire(args);
        event->Release();
    }
    return 0;
}

int CPackageManager::AddPackageLocked(std::unique_ptr<PackageFile> package, ChangedPlacements* changed)
{
    // Copied out first, because the package is moved into the live object below.
    std::vector<std::string> placements;
    for (std::size_t i = 0; i < package->Header().PlacementCount(); ++i)
        placements.push_back(package->Header().Placement(i));
    auto* object = new CLivePackage(std::move(package));
    m_objects.Add(object);
    const int id = Add(object);
    for (const std::string& placement : placements) {
        PlacementNode* node = Node(InsertPlacementLocked(placement, changed));
        node->packages.push_back(id);
        if (changed)
            changed->Add(node->id);
    }
    return id;
}

PlacementNode* CPackageManager::Node(int id)
{
    if (id == -1)
        return &m_root;
    const auto found = m_nodes.find(id);
    return found == m_nodes.end() ? nullptr : found->second.get();
}

// Copies the node under the lock, so the caller can read it afterwards without holding one; `out`
// is untouched when the id is unknown.
bool CPackageManager::GetPlacement(int id, PlacementNode& out) const
{
    const std::lock_guard guard(m_lock);
    if (id == -1) {
        out = m_root;
        return true;
    }
    const auto found = m_nodes.find(id);
    if (found == m_nodes.end())
        return false;
    out = *found->second;
    return true;
}

int CPackageManager::InsertPlacement(const std::string& path, ChangedPlacements* changed)
{
    const std::lock_guard guard(m_lock);
    return InsertPlacementLocked(path, changed);
}

// Walks the path one segment at a time, each a name with an optional ":order". "Tools:5\Paint"
// finds or makes Tools with order 5 below the root, then Paint with order 0 below it, and returns
// Paint's id. An empty path returns -1, and the order of an existing node is not changed.
int CPackageManager::InsertPlacementLocked(const std::string& path, ChangedPlacements* changed)
{
    PlacementNode* current = &m_root;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string::npos)
            end = path.size();
        std::string segment = path.substr(start, end - start);
        start = end + 1;
        int order = 0;
        if (const auto colon = segment.find(':'); colon != std::string::npos) {
            order = static_cast<int>(std::strtol(segment.c_str() + colon + 1, nullptr, 10));
            segment.resize(colon);
        }
        // Nodes store translated names, so the segment is translated before it is compared with
        // them.
        const std::string name = TranslateLocked(segment);
        PlacementNode* next = nullptr;
        for (const int child : current->children) {
            PlacementNode* node = Node(child);
            if (AsciiLower(node->name) == AsciiLower(name)) {
                next = node;
                break;
            }
        }
        if (!next) {
            // The parent counts as changed because it gains a child.
            if (changed)
                changed->Add(current->id);
            auto node = std::make_unique<PlacementNode>();
            node->id = m_nextId++;
            node->order = order;
            node->name = name.substr(0, 127);
            current->children.push_back(node->id);
            next = node.get();
            m_nodes.emplace(node->id, std::move(node));
        }
        current = next;
    }
    return current->id;
}

std::string CPackageManager::TranslateLocked(const std::string& name)
{
    // Filled on first use from consecutive string resources, up to the first missing or empty one.
    // An entry "pics\Pictures" maps "pics" to "Pictures"; one without a backslash is skipped.
    // Names not in the table come back as given.
    if (m_names.empty()) {
        for (unsigned id = kFirstPlacementName;; ++id) {
            const std::optional<std::string> text = LoadStringResource(id);
            if (!text || text->empty())
                break;
            if (const auto slash = text->find('\\'); slash != std::string::npos)
                m_names.emplace(AsciiLower(text->substr(0, slash)), text->substr(slash + 1));
        }
    }
    const auto found = m_names.find(AsciiLower(name));
    return found == m_names.end() ? name : found->second;
}

bool CPackageManager::IsPackageFileName(const std::string& path)
{
    // The length test comes first, since size() - 4 would wrap around for a shorter name.
    return path.size() >= 4 && AsciiLower(path.substr(path.size() - 4)) == ".zrp";
}

int CPackageManager::RunInstalledPackageAction(const std::string& path, const char* clientId, const char* action)
{
    if (!IsPackageFileName(path))
        return -2;
    // Read only to learn the uuid; the action runs on the installed object. A copy of an installed
    // package at another path therefore fails the SameFile test and gives -2.
    PackageFile candidate;
    if (candidate.Read(path.c_str()) != 0)
        return -2;
    CLiveObjectPtr<CLivePackage> installed;
    installed.Attach(FindInstalled(candidate.Header().Id().uuid));
    if (!installed || !SameFile(installed->Package().FilePath(), path))
        return -2;
    return installed->Package().RunAction(clientId, action, 0, 0);
}

} // namespace TrevantaScriptedPackage
