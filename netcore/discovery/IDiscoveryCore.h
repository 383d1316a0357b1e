#pragma once

#include <string>

class IVadroNetDatabase;
class IVadroNetEventHandler;

// What local discovery needs of the core that runs it: this client's
// properties and screen name for its announcement, and the application to
// tell of the peers it hears.
class IDiscoveryCore {
public:
    virtual ~IDiscoveryCore() = default;
    // True with the value when the property exists.
    [[nodiscard]] virtual bool GetRequiredProperty(const std::string& name, std::string& value, bool required) = 0;
    virtual IVadroNetDatabase* GetDatabase() const = 0;
    virtual IVadroNetEventHandler* GetEventHandler() const = 0;
};
