/*
 * Builds collection change lists and reads their ids back; added ids 4 and 9 become [0, 2, 4, 9].
 */
#include "core/live/CollectionChangeArgs.h"

#include <algorithm>

ArgList CollectionChangeArgs::Make(CollectionChange kind, const std::vector<int>& ids)
{
    ArgList args;
    args.reserve(kFirstId + ids.size());
    args.AddValue(kind);
    args.AddValue(static_cast<int>(ids.size()));
    for (const int id : ids)
        args.AddValue(id);
    return args;
}

ArgList CollectionChangeArgs::MakeLoaded()
{
    ArgList args;
    args.AddValue(CollectionLoaded);
    return args;
}

std::size_t CollectionChangeArgs::Count() const
{
    // A "loaded" list has one value, so the subtraction below would wrap around without this test.
    // A list [0, 5, 7] claims five ids but yields 1.
    if (m_args.size() < kFirstId)
        return 0;
    // Never more than the list holds, whatever its count says.
    return std::min<std::size_t>(m_args.Get<std::uint32_t>(1), m_args.size() - kFirstId);
}

std::vector<int> CollectionChangeArgs::Ids() const
{
    std::vector<int> ids(Count());
    for (std::size_t i = 0; i < ids.size(); ++i)
        ids[i] = Id(i);
    return ids;
}
