/*
 * Makes thumbnail renderers and keeps track of which one the file lists use. Callers get either a
 * renderer of their own from CreateThumbRenderer or one shared per class. Two globals hold the
 * state: the current shared renderer, changed by SetThumbStyle, and the registered main list,
 * which the pre-rendered test and the sort functions read. The Apply functions read a stored
 * setting and pass it to the matching setter or sorter, so the main list must be registered before
 * ApplySortBySetting can have an effect.
 */
#include "imaging/windows/ThumbStyles.h"

#include "core/settings/LiveOption.h"
#include "imaging/thumbnails/ThumbSortCompare.h"
#include "imaging/thumbnails/ThumbStyleTable.h"
#include "imaging/windows/ThumbCtrl.h"
#include "imaging/windows/ThumbRenderAlbum.h"
#include "imaging/windows/ThumbRenderDetail.h"
#include "imaging/windows/ThumbRenderers.h"
#include "ui/controls/UiTheme.h"

namespace {

// Points to a shared renderer, which is never deleted, so it needs no owner.
CRenderBase* g_current = nullptr;
CThumbCtrl* g_viewer = nullptr;

// A plain first-use guard is enough: every caller is on the UI thread. The
// shared renderers serve every view of the process from their first use on,
// so they take the process's theme.
template <class Renderer>
CRenderBase* Shared()
{
    // Each Renderer type gets its own static, so there is one shared object per class.
    static Renderer* const renderer = new Renderer(GetUiTheme()); // kept to the end of the run
    return renderer;
}

} // namespace

// The pre-populated style has no case here and gives null like an unknown value.
std::unique_ptr<CRenderBase> CreateThumbRenderer(const UiTheme& theme, int style)
{
    switch (style) {
    case kThumbStyleSmall: return std::make_unique<CThumbRenderSmall>(theme);
    case kThumbStyleMedium: return std::make_unique<CThumbRenderMedium>(theme);
    case kThumbStyleLarge: return std::make_unique<CThumbRenderLarge>(theme);
    case kThumbStyleHuge: return std::make_unique<CThumbRenderHuge>(theme);
    case kThumbStyleAlbumList: return std::make_unique<CThumbRenderAlbum>(theme);
    case kThumbStyleDetailList: return std::make_unique<CThumbRenderDetail>(theme);
    default: return nullptr;
    }
}

CRenderBase* GetSmallRenderer() { return Shared<CThumbRenderSmall>(); }
CRenderBase* GetMediumRenderer() { return Shared<CThumbRenderMedium>(); }
CRenderBase* GetLargeRenderer() { return Shared<CThumbRenderLarge>(); }
CRenderBase* GetHugeRenderer() { return Shared<CThumbRenderHuge>(); }
CRenderBase* GetAlbumListRenderer() { return Shared<CThumbRenderAlbum>(); }
CRenderBase* GetDetailRenderer() { return Shared<CThumbRenderDetail>(); }
CRenderBase* GetPreRenderer() { return Shared<CPreRender>(); }

CRenderBase* GetThumbRenderer()
{
    return g_current;
}

CThumbCtrl* GetThumbViewer()
{
    return g_viewer;
}

void SetThumbViewer(CThumbCtrl* viewer)
{
    g_viewer = viewer;
}

bool IsMainListPreRendered()
{
    // Compares addresses: only a list that uses the shared pre-renderer counts, not one with a
    // CPreRender of its own.
    return g_viewer && g_viewer->GetRenderer() == GetPreRenderer();
}

void SetThumbStyle(CLiveOption& settings, int style)
{
    // Stored before the test below, so the choice is kept even while a pre-populated album stops
    // the renderer from changing.
    settings.SetDWORD("ThumbStyle", static_cast<std::uint32_t>(style), false);
    if (IsMainListPreRendered())
        return;
    switch (style) {
    case kThumbStyleSmall: g_current = GetSmallRenderer(); break;
    case kThumbStyleMedium: g_current = GetMediumRenderer(); break;
    case kThumbStyleLarge: g_current = GetLargeRenderer(); break;
    case kThumbStyleHuge: g_current = GetHugeRenderer(); break;
    case kThumbStyleAlbumList: g_current = GetAlbumListRenderer(); break;
    case kThumbStyleDetailList: g_current = GetDetailRenderer(); break;
    default: break;
    }
}

void ApplyThumbStyleSetting(CLiveOption& settings)
{
    // Preset because a failed read is ignored and must leave a usable style.
    std::uint32_t style = kThumbStyleMedium;
    (void)settings.GetDWORD("ThumbStyle", style); // unregistered: the default
    SetThumbStyle(settings, static_cast<int>(style));
}

void SortThumbCtrl(int sortBy, CThumbCtrl* control)
{
    // An unknown sort value gives no callback, and the view then keeps its order.
    const CollectionSortCallback compare = GetSortCompare(sortBy);
    if (control && compare)
        control->SortItems(compare);
}

void ApplySortBySetting(CLiveOption& settings)
{
    std::uint32_t sortBy = kSortByName;
    (void)settings.GetDWORD("SortBy", sortBy); // unregistered: the default
    SortThumbCtrl(static_cast<int>(sortBy), g_viewer);
}

void SortMainListByScore()
{
    if (g_viewer)
        g_viewer->SortItems(CompareByScore);
}
