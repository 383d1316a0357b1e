#pragma once

#include <memory>

class CLiveOption;
class CRenderBase;
class CThumbCtrl;
class UiTheme;

// The renderer singletons, the "ThumbStyle" and "SortBy" settings and the
// main file list they apply to. UI thread only.

// A new renderer of style 1 to 6 owned by the caller; null for other values.
std::unique_ptr<CRenderBase> CreateThumbRenderer(const UiTheme& theme, int style);
// The shared renderers, made on first use and kept to the end of the run.
CRenderBase* GetSmallRenderer();
CRenderBase* GetMediumRenderer();
CRenderBase* GetLargeRenderer();
CRenderBase* GetHugeRenderer();
CRenderBase* GetAlbumListRenderer();
CRenderBase* GetDetailRenderer();
CRenderBase* GetPreRenderer();
// The current renderer of the file lists; null until a style was applied.
CRenderBase* GetThumbRenderer();

// The main container pane's file list, which the main window registers;
// null until then.
CThumbCtrl* GetThumbViewer();
void SetThumbViewer(CThumbCtrl* viewer);
// The main file list exists and draws with the pre-populated renderer.
bool IsMainListPreRendered();

// Stores the style in the settings; unless the main list shows a
// pre-populated album, makes the style's shared renderer current (values
// outside 1 to 6 change no renderer). The panes then hand the lists the new
// renderer (CThumbCtrl::SetRendererAndReload).
void SetThumbStyle(CLiveOption& settings, int style);
void ApplyThumbStyleSetting(CLiveOption& settings);

// Sorts the view by the "SortBy" value's order; nothing for a null view or
// a value outside 1 to 5.
void SortThumbCtrl(int sortBy, CThumbCtrl* control);
void ApplySortBySetting(CLiveOption& settings);
void SortMainListByScore();
