#include "tests/support/WatchedFolderRuns.h"

#include "database/watched/WatchedFolderScan.h"
#include "tests/support/WaitFor.h"

#include <chrono>
#include <future>
#include <memory>

namespace tulk::test {

namespace {

// Queues the work with a receiver on the worker itself, where a window's
// queue would take the answer to its thread, and waits for the answer.
template <class Queue>
std::optional<int> RunQueued(Queue queue)
{
    const DbCallPoster here = [](std::function<void()> call) {
        call();
        return true;
    };
    auto answer = std::make_shared<std::promise<int>>();
    std::future<int> answered = answer->get_future();
    if (!queue(here, [answer](int value) { answer->set_value(value); }))
        return std::nullopt;
    if (answered.wait_for(std::chrono::milliseconds(kWaitMs)) != std::future_status::ready)
        return std::nullopt;
    return answered.get();
}

} // namespace

std::optional<int> RunChangedPathScan(int kind, const std::string& path, const std::string& secondPath,
                                      CLiveCollection* collection)
{
    return RunQueued([&](DbCallPoster post, std::function<void(int)> done) {
        return WF_QueueChangedPathScan(kind, path, secondPath, collection, std::move(post), std::move(done));
    });
}

std::optional<int> RunFullScan(const CCacheWatched& folders)
{
    return RunQueued([&](DbCallPoster post, std::function<void(int)> done) {
        return WF_QueueFullScan(folders, std::move(post), std::move(done));
    });
}

} // namespace tulk::test
