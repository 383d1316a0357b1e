// tulkdecode: the decode worker that DecodeWorkerPool starts beside the
// program, its requests on descriptor 3: pictures of the image layer, the
// RAW plug-in's camera files, and the media detector's probes and frames of
// songs and movies.
#include "platform/dshow/MediaWork.h"
#include "platform/image/DecodeWorker.h"
#include "platform/image/PictureWork.h"
#include "plugins/darkroom/RawServer.h"

int main()
{
    DecodeWorker worker(3);
    ServePictures(worker);
    ServeRaws(worker);
    platform::ServeMedia(worker);
    return worker.Run();
}
