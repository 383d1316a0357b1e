#include "filters/qorvmt/MediaTranscoderStub.h"
#include "media/graphs/MediaTranscoderInterfaces.h"
#include "platform/com/ComRegistration.h"
#include "platform/com/LocalServerProcess.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

using namespace platform;

namespace {

LocalServerRegistration Registration(const std::string& programPath)
{
    return {CLSID_MediaTranscoder,
            "MediaTranscoder Class",
            kMediaTranscoderProgId,
            kMediaTranscoderIndependentProgId,
            APPID_MediaTranscoderServer,
            "MediaTranscoderServer",
            "MediaTranscoderServer.EXE",
            LIBID_MediaTranscoderServerLib,
            "1.0",
            "MediaTranscoderServer 1.0 Type Library",
            programPath};
}

// "RegServer", "-RegServer" and "/RegServer" alike, in any case.
bool IsSwitch(std::string_view arg, std::string_view name)
{
    if (!arg.empty() && (arg.front() == '-' || arg.front() == '/'))
        arg.remove_prefix(1);
    if (arg.size() != name.size())
        return false;
    for (std::size_t i = 0; i < arg.size(); ++i)
        if ((arg[i] | 0x20) != (name[i] | 0x20))
            return false;
    return true;
}

// The transcoder only ever works in the background: the lowest priority,
// unless TULK_TRANSCODER_NICENESS names another (0-19). The test runs keep it
// at 0: they share the machine with each other and with other work, beside
// which a job at the lowest priority finishes in no test's time.
int Niceness()
{
    constexpr int kBackground = 19;
    const char* const text = std::getenv("TULK_TRANSCODER_NICENESS");
    if (text == nullptr || *text == '\0')
        return kBackground;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 && value <= kBackground ? static_cast<int>(value) : kBackground;
}

} // namespace

int main(int argc, char** argv)
{
    (void)setpriority(PRIO_PROCESS, 0, Niceness());
    const std::string_view arg = argc > 1 ? argv[1] : "";
    if (IsSwitch(arg, "RegServer") || IsSwitch(arg, "UnregServer")) {
        std::error_code error;
        const std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
        if (error || path.empty()) {
            std::fputs("qorvmt: cannot tell its own path\n", stderr);
            return 1;
        }
        const HRESULT hr = IsSwitch(arg, "RegServer") ? RegisterLocalServer(Registration(path))
                                                      : UnregisterLocalServer(Registration(path));
        return SUCCEEDED(hr) ? 0 : 1;
    }
    if (!IsSwitch(arg, "Embedding")) {
        std::fputs("qorvmt: started by COM with -Embedding, or with RegServer or UnregServer\n", stderr);
        return 2;
    }
    LocalServerChannel channel(kLocalServerChannelFd);
    return MediaTranscoderStub(channel).Serve();
}
