/*
 * Supplies the factory tables of the peer containers, built at compile time from the class lists
 * in CcmPayloads.h.
 */
#include "protocol/CcmPayloads.h"

namespace ccm {

std::span<const PayloadContainer::Factory> request::Factories()
{
    // Must be static: the returned span only points at the array, which has to outlive the call.
    static constexpr auto kFactories = MakeFactories(RequestPayloads{});
    return kFactories;
}

std::span<const PayloadContainer::Factory> response::Factories()
{
    static constexpr auto kFactories = MakeFactories(ResponsePayloads{});
    return kFactories;
}

} // namespace ccm
