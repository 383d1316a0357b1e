#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

// Delivers a call on a receiver's thread (a window's call queue); false when
// the receiver is gone.
using PictureCallPoster = std::function<bool(std::function<void()>)>;

// Queues `work` at the tail of the local picture dispatcher under the cull
// key; the call it answers runs on the thread `post` delivers to, and is
// dropped when that receiver is gone. False when no picture dispatcher runs
// or it refused the work: then nothing runs.
[[nodiscard]] bool PostPictureWork(const std::string& cullKey, std::function<std::function<void()>()> work,
                                   PictureCallPoster post);

// Picture work for a window, which must neither decode nor wait: `work`
// runs on the local picture dispatcher's thread (it may wait for one
// database command there) and `done(result)` on the window's thread.
template <class Work, class Done>
[[nodiscard]] bool PictureCallThen(const std::string& cullKey, Work work, PictureCallPoster post, Done done)
{
    // Shared, so that the calls stay copyable whatever they carry.
    auto shared = std::make_shared<Done>(std::move(done));
    return PostPictureWork(
        cullKey,
        [work = std::move(work), shared]() mutable -> std::function<void()> {
            auto result = std::make_shared<decltype(work())>(work());
            return [shared, result] { (*shared)(std::move(*result)); };
        },
        std::move(post));
}
