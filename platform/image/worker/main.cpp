// tulkdecode: the decode worker that DecodeWorkerPool starts beside the
// program, its requests on descriptor 3.
#include "platform/image/DecodeWorker.h"
#include "platform/image/PictureWork.h"

int main()
{
    DecodeWorker worker(3);
    ServePictures(worker);
    return worker.Run();
}
