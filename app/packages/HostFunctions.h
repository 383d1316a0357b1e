#pragma once

#include "app/packages/PackageScript.h"

#include <string_view>

// The program's host functions for package scripts, found by name in one
// internal table (the host "$"); nothing is looked up in a loaded module.
TrevantaScriptedPackage::HostFunction FindHostFunction(std::string_view name);

// What BVAction_Call may call: only the history dialogs of the contacts
// windows ("_InviteHistory", "_AlbumHistory", "_ImageHistory"), which register
// themselves here. False for any other name.
using CallableExport = void (*)();
bool RegisterCallableExport(std::string_view name, CallableExport function);

extern "C" {
TrevantaScriptedPackage::CPackageScript* CreatePackageScript();
void DestroyPackageScript(TrevantaScriptedPackage::CPackageScript* script);
int BVAction_Run(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
int BVAction_GoURL(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
int BVAction_EmbedURL(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
int BVAction_Call(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
int BVRedirect_GoURL(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
int BVRedirect_EmbedURL(const char* clientId, int argc, const TrevantaScriptedPackage::ScriptArg* args);
}
