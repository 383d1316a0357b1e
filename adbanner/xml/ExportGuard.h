#pragma once

#include "adbanner/support/ZepaException.h"
#include "adbanner/xml/DOMException.h"

#include <cstdio>
#include <memory>

// Runs a product-line library export's work: no exception leaves the
// library. The library's own error answers `libraryError` after its message
// and a line end went to standard output; anything else answers
// `otherError` and says nothing.
template <typename Result, typename Work>
Result guardedExport(Result libraryError, Result otherError, Work work) noexcept
{
    try {
        return work();
    } catch (ZepaException* error) {
        const std::unique_ptr<ZepaException> owned(error);
        try {
            std::printf("%s\n", owned->getMessage().c_str());
            std::fflush(stdout);
        } catch (...) {
        }
        return libraryError;
    } catch (DOMException* error) {
        const std::unique_ptr<DOMException> owned(error);
        return otherError;
    } catch (...) {
        return otherError;
    }
}
