#pragma once

#include "core/live/ArgList.h"

#include <cstddef>
#include <vector>

// The first value of every list a collection's change event fires:
// [0, n, ids] added, [1, n, ids] removed, [2, n, ids] changed, [3] loaded.
enum CollectionChange : int {
    CollectionAdded = 0,
    CollectionRemoved = 1,
    CollectionChanged = 2,
    CollectionLoaded = 3,
};

// A collection change list read by name: what happened, and to which ids.
// The view reads the list it is given, which must outlive it.
class CollectionChangeArgs {
public:
    explicit CollectionChangeArgs(const ArgList& args) : m_args(args) {}

    static ArgList Make(CollectionChange kind, const std::vector<int>& ids);
    static ArgList MakeLoaded();

    CollectionChange Kind() const { return m_args.Get<CollectionChange>(0); }
    // How many ids the list holds; 0 for "loaded".
    std::size_t Count() const;
    int Id(std::size_t index) const { return m_args.Get<int>(kFirstId + index); }
    std::vector<int> Ids() const;

private:
    static constexpr std::size_t kFirstId = 2;

    const ArgList& m_args;
};
