/*
 * Holds the recording methods that apply a check or do more than store one value.
 */
#include "tests/ui/account/player/FakePlayerView.h"

// The queue exists from the start, because NotifyTarget may be asked for it at any time.
FakePlayerView::FakePlayerView() : window(std::make_shared<platform::QueueMessageTarget>()) {}

void FakePlayerView::SetSeekRange(int minimum, int maximum)
{
    // The control bar ignores an empty range.
    if (minimum < maximum) {
        slider.minimum = minimum;
        slider.maximum = maximum;
    }
}

void FakePlayerView::SetSeekPos(int position)
{
    // A position outside the range is dropped, not clamped, so the slider keeps its old place.
    if (position >= slider.minimum && position <= slider.maximum)
        slider.position = position;
}

platform::HRESULT FakePlayerView::RequestAdPackage()
{
    ++adRequests;
    return platform::S_OK;
}

void FakePlayerView::KeepReceivedCopy(const std::string& fileGuid, const std::string& path)
{
    keptCopies.emplace_back(fileGuid, path);
}
