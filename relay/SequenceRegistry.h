#pragma once

#include "core/live/RefCounted.h"
#include "relay/RouteKey.h"
#include "relay/SequenceSink.h"
#include "relay/SequenceSource.h"
#include "relay/SwitchboardTypes.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

class Switchboard;

// The reliable sequences of one Switchboard: the sending ends it keeps for
// its own clients and the receiving ends, both by (source client,
// destination client, sequence id). Every call runs under the Switchboard's
// lock.
class SequenceRegistry {
public:
    // Receiving ends one source client may have open here; more would let a
    // peer grow this side without bound.
    static constexpr std::size_t kMaxSinksPerSource = 256;

    explicit SequenceRegistry(Switchboard& owner) : m_owner(owner) {}
    ~SequenceRegistry();
    SequenceRegistry(const SequenceRegistry&) = delete;
    SequenceRegistry& operator=(const SequenceRegistry&) = delete;

    // NotFound when there is none and create is false. The out pointer gets
    // a reference when given.
    [[nodiscard]] SwitchboardResult GetSource(const std::string& source, const std::string& destination,
                                              const std::string& sequenceId, bool create,
                                              RefPtr<SequenceSource>* out);
    // The same for receiving ends; NoneAvailable when making one would pass
    // the source client's limit.
    [[nodiscard]] SwitchboardResult GetSink(const std::string& source, const std::string& destination,
                                            const std::string& sequenceId, bool create, RefPtr<SequenceSink>* out);
    int RemoveSource(const std::string& source, const std::string& destination, const std::string& sequenceId);
    int RemoveSink(const std::string& source, const std::string& destination, const std::string& sequenceId);
    // Every entry whose source or destination client is the id.
    int RemoveSourcesFor(const std::string& client);
    int RemoveSinksFor(const std::string& client);
    void CollectSources(std::vector<RefPtr<SequenceSource>>& sources) const;
    void CollectSinks(std::vector<RefPtr<SequenceSink>>& sinks) const;
    // Empties both maps before any object goes, so that their destructors
    // find the registry empty.
    int Clear();

private:
    std::size_t CountSinksFrom(const std::string& source) const;

    std::map<RouteKey, RefPtr<SequenceSource>> m_sources;
    std::map<RouteKey, RefPtr<SequenceSink>> m_sinks;
    Switchboard& m_owner;
};
