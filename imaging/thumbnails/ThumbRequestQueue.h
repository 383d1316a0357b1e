#pragma once

#include "core/live/LiveObject.h"
#include "imaging/LiveThumbObject.h"

#include <cstddef>
#include <vector>

// One item of a view that is drawn without its thumbnail: the object (one
// reference held), its item index and the view that drew it.
struct ThumbRequest {
    const void* owner = nullptr;
    CLiveObjectPtr<CLiveThumbObject> object;
    int index = 0;
};

// The thumbnails the views still have to ask for, kept in ascending item
// index. A renderer is shared by every view of its style, so each request
// carries the view that drew it and a view takes back only its own: another
// view's items would be looked up in the wrong collection and never repaint.
// UI thread only.
class ThumbRequestQueue {
public:
    // Queues the object for the owner before the owner's first request of a
    // greater index; false (nothing queued) when the owner has it queued
    // already or the object is null.
    bool Queue(const void* owner, CLiveThumbObject* object, int index);
    bool Contains(const void* owner, const CLiveThumbObject* object) const;
    bool HasRequests(const void* owner) const;
    // The owner's requests in index order, removed from the queue.
    std::vector<ThumbRequest> Take(const void* owner);
    // Drops the owner's requests (releasing their objects).
    void Clear(const void* owner);
    void ClearAll() { m_requests.clear(); }
    std::size_t Size() const { return m_requests.size(); }

private:
    std::vector<ThumbRequest> m_requests;
};
