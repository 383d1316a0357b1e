#pragma once

#include <memory>
#include <string>

namespace csm {
class ComponentStats;
}

// What every sign-in reports of the computer: "Windows", "ScreenResolution"
// and "InternetExplorer", in that order. This client runs on no Windows and
// has no browser component, so both stay "Unknown".
std::unique_ptr<csm::ComponentStats> BuildComponentStats();
std::string GetWindowsVersionText();
// "%d, %d" of the primary screen; "0, 0" without one.
std::string GetScreenResolutionText();
std::string GetBrowserVersionText();

// The size that the screen resolution reports; the application sets it once
// it knows its primary screen.
void SetPrimaryScreenSize(int width, int height);
