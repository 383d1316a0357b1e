// tulkdecode: the decode worker that DecodeWorkerPool starts beside the
// program, its requests on descriptor 3: pictures of the image layer,
// streamed JPEGs, picture headers, the RAW plug-in's camera files, and the
// media detector's probes and frames of songs and movies.
#include "platform/dshow/MediaWork.h"
#include "platform/dshow/filters/FrameDecoder.h"
#include "platform/image/DecodeWorker.h"
#include "platform/image/LiveJpegStreamDecoder.h"
#include "platform/image/PictureInfoWork.h"
#include "platform/image/PictureWork.h"
#include "plugins/darkroom/RawServer.h"

#include <pthread.h>

namespace {

// A job's address-space limit counts the stacks its threads reserve, used or
// not: a movie decoder starts a thread or two for each core, each with the
// system's 8 MiB. Two are more than the decoders use.
constexpr std::size_t kThreadStack = std::size_t{2} << 20;

} // namespace

int main()
{
    pthread_attr_t threads;
    if (pthread_attr_init(&threads) == 0) {
        if (pthread_attr_setstacksize(&threads, kThreadStack) == 0)
            (void)pthread_setattr_default_np(&threads);
        pthread_attr_destroy(&threads);
    }
    platform::FrameDecoder::SetFileThreading(platform::FrameDecoder::Threading::Slices);
    DecodeWorker worker(3);
    ServePictures(worker);
    ServeJpegStreams(worker);
    ServePictureInfo(worker);
    ServeRaws(worker);
    platform::ServeMedia(worker);
    return worker.Run();
}
