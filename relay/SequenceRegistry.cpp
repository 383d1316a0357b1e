/*
 * Two ordered maps hold counted references to the sequence ends; entries are made on demand and
 * dropped by key or by client. Removal first moves the references out of the map and releases them
 * only as the removing method returns, because a release can run a destructor and SequenceSink's
 * calls back into the owner. A removed object lives on only while someone else holds a reference.
 */
#include "relay/SequenceRegistry.h"

#include "relay/SequenceSink.h"
#include "relay/SequenceSource.h"

#include <utility>

namespace {

// Takes out every entry that names the client, so that the caller releases
// them after the map is consistent again.
template <class Map>
std::vector<typename Map::mapped_type> TakeEntriesFor(Map& map, const std::string& client)
{
    std::vector<typename Map::mapped_type> taken;
    for (auto it = map.begin(); it != map.end();) {
        if (it->first.source == client || it->first.destination == client) {
            taken.push_back(std::move(it->second));
            // erase returns the next valid iterator; stepping on from the erased one would be
            // undefined.
            it = map.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

template <class Map>
typename Map::mapped_type TakeEntry(Map& map, const RouteKey& key)
{
    // Stays null when the key is absent, so removing an entry twice does no harm.
    typename Map::mapped_type taken;
    const auto found = map.find(key);
    if (found != map.end()) {
        taken = std::move(found->second);
        map.erase(found);
    }
    return taken;
}

} // namespace

SequenceRegistry::~SequenceRegistry()
{
    // Done here so that both maps still exist as usable members while the objects are released.
    Clear();
}

SwitchboardResult SequenceRegistry::GetSource(const std::string& source, const std::string& destination,
                                              const std::string& sequenceId, bool create,
                                              RefPtr<SequenceSource>* out)
{
    RouteKey key{source, destination, sequenceId};
    auto found = m_sources.find(key);
    if (found == m_sources.end()) {
        if (!create)
            return SwitchboardResult::NotFound;
        const auto made = MakeRefCounted<SequenceSource>();
        made->Init(source, destination, sequenceId, &m_owner);
        found = m_sources.emplace(std::move(key), made).first;
    }
    // A caller that only wants the entry made, or its presence tested, may pass null.
    if (out)
        *out = found->second;
    return SwitchboardResult::NoError;
}

SwitchboardResult SequenceRegistry::GetSink(const std::string& source, const std::string& destination,
                                            const std::string& sequenceId, bool create, RefPtr<SequenceSink>* out)
{
    RouteKey key{source, destination, sequenceId};
    auto found = m_sinks.find(key);
    if (found == m_sinks.end()) {
        if (!create)
            return SwitchboardResult::NotFound;
        // Checked only when a new end is to be made, so a source at the limit still reaches its
        // existing ones; with 256 open, a 257th key gets NoneAvailable.
        if (CountSinksFrom(source) >= kMaxSinksPerSource)
            return SwitchboardResult::NoneAvailable;
        const auto made = MakeRefCounted<SequenceSink>();
        made->Init(source, destination, sequenceId, &m_owner);
        found = m_sinks.emplace(std::move(key), made).first;
    }
    if (out)
        *out = found->second;
    return SwitchboardResult::NoError;
}

std::size_t SequenceRegistry::CountSinksFrom(const std::string& source) const
{
    std::size_t count = 0;
    // Keys sort by source first, so one source's ends lie together and the walk can stop at the
    // next source. It also stops at the limit, so a result of 256 means 256 or more.
    for (auto it = m_sinks.lower_bound(RouteKey{source, "", ""});
         it != m_sinks.end() && it->first.source == source && count < kMaxSinksPerSource; ++it)
        ++count;
    return count;
}

int SequenceRegistry::RemoveSource(const std::string& source, const std::string& destination,
                                   const std::string& sequenceId)
{
    const auto taken = TakeEntry(m_sources, RouteKey{source, destination, sequenceId});
    return 0;
}

int SequenceRegistry::RemoveSink(const std::string& source, const std::string& destination,
                                 const std::string& sequenceId)
{
    // The strings passed in may belong to the sink being removed, as when it removes itself; the
    // reference held here keeps them valid until the return.
    const auto taken = TakeEntry(m_sinks, RouteKey{source, destination, sequenceId});
    return 0;
}

int SequenceRegistry::RemoveSourcesFor(const std::string& client)
{
    const auto taken = TakeEntriesFor(m_sources, client);
    return 0;
}

int SequenceRegistry::RemoveSinksFor(const std::string& client)
{
    const auto taken = TakeEntriesFor(m_sinks, client);
    return 0;
}

void SequenceRegistry::CollectSources(std::vector<RefPtr<SequenceSource>>& sources) const
{
    // Adds to whatever the vector already holds. The copied references keep the objects alive even
    // if their entries are removed while the caller walks the list.
    for (const auto& [key, source] : m_sources)
        sources.push_back(source);
}

void SequenceRegistry::CollectSinks(std::vector<RefPtr<SequenceSink>>& sinks) const
{
    for (const auto& [key, sink] : m_sinks)
        sinks.push_back(sink);
}

int SequenceRegistry::Clear()
{
    auto sources = std::exchange(m_sources, {});
    auto sinks = std::exchange(m_sinks, {});
    return 0;
}
