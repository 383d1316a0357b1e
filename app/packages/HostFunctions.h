#pragma once

#include "app/packages/PackageScript.h"

#include <string_view>

// The program's host functions for package scripts, found by name in one
// internal table (the host "$"); nothing is looked up in a loaded module.
TrevantaScriptedPackage::HostFunction FindHostFunction(std::string_view name);

extern "C" {
TrevantaScriptedPackage::CPackageScript* CreatePackageScript();
void DestroyPackageScript(TrevantaScriptedPackage::CPackageScript* script);
int BVAction_Run(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
int BVAction_GoURL(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
int BVAction_EmbedURL(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
// Calls the program's own export of that name without arguments, for the
// exports that open the history windows ("_InviteHistory", "_AlbumHistory",
// "_ImageHistory") only; any other name calls nothing.
int BVAction_Call(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
int BVRedirect_GoURL(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
int BVRedirect_EmbedURL(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
}
