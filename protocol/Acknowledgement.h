#pragma once

#include "protocol/PayloadContainer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The acknowledgement that closes every reply, of servers and of peers alike:
// "ACKCode" 0 for success, otherwise one "Error" per failure.

namespace csm {

class Error : public BoundDocument<Error> {
public:
    static constexpr std::string_view kElement = "Error";

    std::int32_t ErrorCode = 0;
    std::string ErrorContext;
    std::optional<std::string> ErrorDescription;

    template <class B>
    void Bind(B& b)
    {
        b.Field("ErrorCode", ErrorCode);
        b.Field("ErrorContext", ErrorContext);
        b.Field("ErrorDescription", ErrorDescription);
    }
};

} // namespace csm

namespace ccm {
using Error = csm::Error;
} // namespace ccm

// "ACK" of response container C; csm::ACK and ccm::ACK are its two forms.
template <class Derived, class C>
class AckPayload : public Payload<Derived, C> {
public:
    static constexpr std::string_view kElement = "ACK";

    std::int32_t ACKCode = 0;
    std::vector<std::unique_ptr<csm::Error>> Errors; // element "Error"

    // One "Error" entry, returned for filling in.
    csm::Error& AddError()
    {
        Errors.push_back(std::make_unique<csm::Error>());
        return *Errors.back();
    }

    template <class B>
    void Bind(B& b)
    {
        b.Field("ACKCode", ACKCode);
        b.Field("Error", Errors);
    }
};

// The reading and writing of these documents are compiled once, in Acknowledgement.cpp.
extern template class BoundDocument<csm::Error>;
