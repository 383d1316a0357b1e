#pragma once

#include <string>

// What network content albums need of the program's packages, which live
// above the album code: the application implements it.
class INetworkPackages {
public:
    virtual ~INetworkPackages() = default;

    // The payload type of the package file, or -1 when the file does not read
    // as a package.
    virtual int PayloadType(const std::string& path) = 0;
    // Runs the package's "Click" action; false when the file does not read as
    // a package.
    virtual bool RunClickAction(const std::string& path) = 0;
};
