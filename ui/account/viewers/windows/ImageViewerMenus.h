#pragma once

// Registers the image viewer's eight context menus under their ids (once).
void RegisterImageViewerMenus();
