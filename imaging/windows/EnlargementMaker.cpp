/*
 * Hands scaling jobs to a worker thread and brings each result back as a posted message. Ask notes
 * the view and item under the key, and only the first request for a key posts a job. OnMessage
 * ends the wait for that key, gives the image to the owner's callback and then repaints the items
 * noted, so the owner has the image before the repaint is asked for.
 */
#include "imaging/windows/EnlargementMaker.h"

#include "core/threads/ThreadWorkItem.h"
#include "core/threads/ThreadedDispatch.h"
#include "imaging/windows/ThumbCtrl.h"
#include "platform/qt/QtMessageTarget.h"

#include <QObject>

namespace {

constexpr std::uint32_t kMadeMessage = 1;

struct Enlargement {
    EnlargementMaker::Key key;
    QImage image;
};

// Scales its own copy and posts the result; the target may be gone by then.
class EnlargeItem : public ThreadWorkItem {
public:
    EnlargeItem(EnlargementMaker::Key key, QImage picture, QSize size, platform::MessageTargetRef target)
        : m_key(key), m_picture(std::move(picture)), m_size(size), m_target(std::move(target))
    {
    }

    void Run() override
    {
        auto made = std::make_unique<Enlargement>();
        made->key = m_key;
        made->image = m_picture.scaled(m_size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The source pixels are let go before the result is posted, as nothing needs them after
        // the scaling.
        m_picture = QImage();
        (void)platform::PostMessage(m_target, kMadeMessage, 0, std::move(made)); // the renderer may be gone
    }

private:
    EnlargementMaker::Key m_key;
    QImage m_picture;
    QSize m_size;
    platform::MessageTargetRef m_target;
};

} // namespace

EnlargementMaker::EnlargementMaker(Made made) : m_made(std::move(made)) {}

EnlargementMaker::~EnlargementMaker()
{
    // Jobs still queued are dropped. One already running works on its own copy and holds a share
    // of the target.
    if (m_thread)
        (void)m_thread->DiscardPending();
}

void EnlargementMaker::Ask(const Key& key, QImage picture, QSize size, CThumbCtrl* view, int index)
{
    const auto [waiting, first] = m_waiting.try_emplace(key);
    // Later requests for the same key add their item here too, before the early return, so each
    // one gets its repaint.
    if (view)
        waiting->second.emplace_back(view, index);
    if (!first)
        return; // under way already
    if (!m_target) {
        m_receiver = std::make_unique<QObject>();
        m_target = std::make_shared<platform::QtMessageTarget>(
            m_receiver.get(), [this](const platform::Message& message) { OnMessage(message); });
        m_thread = std::make_unique<ThreadedDispatch>();
    }
    // A copy of its own: the bitmap the picture shows may go meanwhile.
    if (m_thread->Post(std::make_unique<EnlargeItem>(key, picture.copy(), size, m_target)))
        m_waiting.erase(key); // no thread to make it: asked again at the next paint
}

void EnlargementMaker::OnMessage(const platform::Message& message)
{
    if (message.id != kMadeMessage || !message.payload)
        return;
    const auto& made = *static_cast<const Enlargement*>(message.payload.get());
    const auto found = m_waiting.find(made.key);
    std::vector<std::pair<QPointer<CThumbCtrl>, int>> items;
    if (found != m_waiting.end()) {
        // The list is moved out and the key erased before the callback runs, so a new request for
        // this key made from there counts as a first one.
        items = std::move(found->second);
        m_waiting.erase(found);
    }
    m_made(made.key, made.image);
    for (const auto& [view, index] : items)
        if (view)
            view->RedrawItem(index);
}
