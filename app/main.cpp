#include "app/VadroApp.h"
#include "core/Log.h"

// Start-up of the client. It grows step by step into the full start-up; for
// now it brings up the process-wide services and reports this computer's id.
int main()
{
    CVadroApp app;
    app.LoadRegistryPaths();
    if (!app.InitProcessServices())
        return 1;

    std::string machineGuid;
    if (!app.GlobalSettings().GetString("MachineGUID", machineGuid))
        machineGuid = "(none)";
    PPL_LogPrint(1, "Project Tulk started; machine GUID %s", machineGuid.c_str());

    app.ShutdownApplication();
    return 0;
}
