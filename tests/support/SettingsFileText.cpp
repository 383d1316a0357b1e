/*
 * Reads one string option back through a CLiveOption of its own.
 */
#include "tests/support/SettingsFileText.h"

#include "core/settings/LiveOption.h"

namespace tulk::test {

std::string ReadSettingsFileText(const std::string& keyPath, const std::string& section, const std::string& name)
{
    CLiveOption reader;
    std::string value;
    if (reader.Open(keyPath, nullptr)) {
        reader.Register(name, section, CLiveOption::OPTION_STRING, 0);
        (void)reader.GetStdString(name, value);
    }
    // A file that could not be opened gives the same empty text as a missing value.
    return value;
}

} // namespace tulk::test
