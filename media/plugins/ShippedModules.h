#pragma once

#include <string>

// The modules the program ships beside itself and creates through COM: the
// filters, the media plug-in and the transcoder. Registers, as an installer
// does, each one whose registration is missing or names another file than
// the one in `folder`; one already registered there is left alone, so a
// start with everything in place only reads the registry. False when one
// could not be registered (it is logged; the others still are).
bool RegisterShippedModules(const std::string& folder);
