#pragma once

#include <string>

// The core's named text properties, for the directory pieces that read the
// addresses and versions they use and store what the directory tells.
class ICoreProperties {
public:
    virtual ~ICoreProperties() = default;
    // True with the value when the property exists.
    [[nodiscard]] virtual bool GetRequiredProperty(const std::string& name, std::string& value, bool required) = 0;
    virtual void SetProperty(const std::string& name, const std::string& value) = 0;
};
