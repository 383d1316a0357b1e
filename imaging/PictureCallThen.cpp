/*
 * Runs picture work on the dispatcher's thread, then hands the call it returns to a poster for
 * delivery to the receiver.
 */
#include "imaging/PictureCallThen.h"

#include "core/threads/LiveCmd.h"
#include "imaging/ImageDispatch.h"

namespace {

class PictureWorkCmd final : public CLiveCmd {
public:
    PictureWorkCmd(const std::string& cullKey, std::function<std::function<void()>()> work, PictureCallPoster post)
        : CLiveCmd(cullKey), m_work(std::move(work)), m_post(std::move(post))
    {
    }

    // Only the returned call goes through the poster; the result is 0 when the receiver is gone.
    int Execute() override { return m_post(m_work()) ? 1 : 0; }

private:
    std::function<std::function<void()>()> m_work;
    PictureCallPoster m_post;
};

} // namespace

bool PostPictureWork(const std::string& cullKey, std::function<std::function<void()>()> work, PictureCallPoster post)
{
    ImageDispatch* const dispatch = GetImageDispatch();
    if (!dispatch)
        return false;
    // PostTail's result tests true when the command is refused, hence the negation.
    return !dispatch->PostTail(std::make_unique<PictureWorkCmd>(cullKey, std::move(work), std::move(post)));
}
