// tulkdecode: the decode worker that DecodeWorkerPool starts beside the
// program, its requests on descriptor 3.
#include "platform/image/DecodeWorker.h"

int main()
{
    return DecodeWorker(3).Run();
}
