#pragma once

// What a viewer command, key or menu item does.
enum class ViewerAction {
    None,
    ContextMenu,
    First,
    Previous,
    Next,
    Last,
    ActualSize,
    BestFit,
    ZoomIn,
    ZoomOut,
    RotateLeft,
    RotateRight,
    BackToThumbnails,
    // Esc and a double click: back to the thumbnails, or out of full screen.
    Escape,
    FullScreen,
    // Out of full screen when it is shown, else back to the thumbnails.
    CloseFullScreen,
    ExitFullScreen,
    Properties,
    Download,
    FindAlike,
    Chat,
    Comment,
    Edit,
    Play,
    ToggleWatermark,
    ToggleResampleQuality,
};
