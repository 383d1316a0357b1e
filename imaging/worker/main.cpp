// tulkdecode: the decode worker that DecodeWorkerPool starts beside the
// program, its requests on descriptor 3: pictures of the image layer and
// the RAW plug-in's camera files.
#include "platform/image/DecodeWorker.h"
#include "platform/image/PictureWork.h"
#include "plugins/darkroom/RawServer.h"

int main()
{
    DecodeWorker worker(3);
    ServePictures(worker);
    ServeRaws(worker);
    return worker.Run();
}
