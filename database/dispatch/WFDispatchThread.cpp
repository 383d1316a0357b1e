#include "database/dispatch/WFDispatchThread.h"

int WFDispatchThread::Run(std::uintptr_t param)
{
    (void)DispatchThread::Run(param); // this worker answers 1 whatever its queue was
    return 1;
}
