/*
 * Looks the manager up afresh at each call and hands the pane plain values, so the pane keeps no
 * package between calls. GetPackage and RunAction share FindPackage, whose held pointer keeps the
 * object alive while they work on it. Without a manager, or with an id it does not know, the
 * queries answer empty and RunAction does nothing.
 */
#include "app/PackageActivitySource.h"

#include "app/packages/LivePackage.h"
#include "app/packages/PackageFile.h"
#include "app/packages/PackageHostServices.h"
#include "app/packages/PackageManager.h"
#include "platform/image/Bitmap32.h"
#include "core/live/LiveEvent.h"
#include "core/live/LiveObject.h"
#include "ui/controls/PLBmpWnd.h"

#include <QImage>

using TrevantaScriptedPackage::CLivePackage;
using TrevantaScriptedPackage::CPackageManager;
using TrevantaScriptedPackage::PlacementNode;

namespace {

// The installed package of the id, held; empty when there is none.
CLiveObjectPtr<CLiveObject> FindPackage(int collectionId)
{
    CLiveObjectPtr<CLiveObject> object;
    CPackageManager* const manager = CPackageManager::ExistingInstance();
    CLiveObject* found = nullptr;
    // Attach takes over the reference that the lookup handed out, so the pointer's end releases it
    // once.
    if (manager != nullptr && manager->GetObjectById(collectionId, &found))
        object.Attach(found);
    return object;
}

} // namespace

std::optional<ActivityPlacement> CPackageActivitySource::GetPlacement(int id) const
{
    const CPackageManager* const manager = CPackageManager::ExistingInstance();
    PlacementNode node;
    if (manager == nullptr || !manager->GetPlacement(id, node))
        return std::nullopt;
    return ActivityPlacement{node.id, node.order, node.name, node.packages, node.children};
}

std::optional<ActivityPackage> CPackageActivitySource::GetPackage(int collectionId) const
{
    const CLiveObjectPtr<CLiveObject> object = FindPackage(collectionId);
    // The manager deals in general live objects, and only a CLivePackage has a package to show.
    // The cast also gives null for an empty pointer, so an unknown id and an object of another
    // kind both end in the empty answer.
    auto* const live = dynamic_cast<CLivePackage*>(object.get());
    if (live == nullptr)
        return std::nullopt;
    PackageFile& package = live->Package();
    ActivityPackage shown;
    shown.friendlyName = package.Header().FriendlyName();
    shown.displayOrder = package.Header().DisplayOrder();
    bool large = false;
    Bitmap32 icon;
    Bitmap32 bitmap;
    // When no icon can be extracted, the package is still answered with its name and order, and
    // shown.icon stays null.
    if (package.ExtractIcon(large, icon, bitmap) == 1) {
        // A large bitmap goes on the list's wide pictures.
        shown.wide = large && bitmap.Width() > 0 && bitmap.Height() > 0;
        // The bitmap is taken only when it is marked large and has a size: large with a 0 by 0
        // bitmap falls back to the icon, and wide stays false.
        const Bitmap32& picture = shown.wide ? bitmap : icon;
        if (picture.Width() > 0 && picture.Height() > 0)
            // The pixmap may keep the image's pixels rather than copy them,
            // and the bitmap under them goes with this call.
            shown.icon = QPixmap::fromImage(ImageOverBitmap(picture).copy());
    }
    return shown;
}

void CPackageActivitySource::RunAction(int collectionId, const std::string& action)
{
    const CLiveObjectPtr<CLiveObject> object = FindPackage(collectionId);
    if (auto* const live = dynamic_cast<CLivePackage*>(object.get()))
        (void)live->Package().RunAction(GetClientGuidText(), action.c_str(), 0, 0);
}

RefPtr<CLiveEvent> CPackageActivitySource::GetChangeEvent()
{
    CPackageManager* const manager = CPackageManager::ExistingInstance();
    CLiveEvent* event = nullptr;
    if (manager == nullptr || !manager->GetEvent(&event) || event == nullptr)
        return nullptr;
    // Adopt takes the reference GetEvent gave without adding one, so the caller's pointer is what
    // releases it.
    return RefPtr<CLiveEvent>::Adopt(event);
}
