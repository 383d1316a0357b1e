/*
 * Keeps the requests of all views in one vector, each tagged with its owner. Ascending index order
 * holds within an owner; entries of different owners may interleave.
 */
#include "imaging/thumbnails/ThumbRequestQueue.h"

#include <algorithm>
#include <utility>

bool ThumbRequestQueue::Queue(const void* owner, CLiveThumbObject* object, int index)
{
    if (!object || Contains(owner, object))
        return false;
    // An equal index does not stop the search, so ties keep arrival order: with 2, 5, 5 queued, a
    // new 3 goes before the first 5 and a new 5 goes last.
    const auto before = std::find_if(m_requests.begin(), m_requests.end(), [owner, index](const ThumbRequest& r) {
        return r.owner == owner && r.index > index;
    });
    m_requests.insert(before, ThumbRequest{owner, CLiveObjectPtr<CLiveThumbObject>(object), index});
    return true;
}

bool ThumbRequestQueue::Contains(const void* owner, const CLiveThumbObject* object) const
{
    return std::any_of(m_requests.begin(), m_requests.end(), [owner, object](const ThumbRequest& r) {
        return r.owner == owner && r.object.get() == object;
    });
}

bool ThumbRequestQueue::HasRequests(const void* owner) const
{
    return std::any_of(m_requests.begin(), m_requests.end(),
                       [owner](const ThumbRequest& r) { return r.owner == owner; });
}

std::vector<ThumbRequest> ThumbRequestQueue::Take(const void* owner)
{
    std::vector<ThumbRequest> taken;
    std::vector<ThumbRequest> kept;
    // One pass in order keeps both the taken and the remaining requests in their sequence.
    for (ThumbRequest& request : m_requests)
        (request.owner == owner ? taken : kept).push_back(std::move(request));
    m_requests = std::move(kept);
    return taken;
}

void ThumbRequestQueue::Clear(const void* owner)
{
    std::erase_if(m_requests, [owner](const ThumbRequest& r) { return r.owner == owner; });
}
