#pragma once

#include "imaging/windows/EnlargementCache.h"

#include <QImage>
#include <QPointer>
#include <QSize>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CThumbCtrl;
class QObject;
class ThreadedDispatch;

namespace platform {
class QtMessageTarget;
struct Message;
} // namespace platform

// Makes a renderer's smooth enlargements off the UI thread: a copy of the
// picture goes to a thread of the maker's own, which scales it and posts the
// enlargement back; on the UI thread the owner takes it (to keep it) and the
// items of the views that asked are repainted. A key under way is asked for
// once. UI thread only; the thread starts with the first request and touches
// nothing but the copies it is handed.
class EnlargementMaker {
public:
    using Key = EnlargementCache::Key;
    using Made = std::function<void(const Key&, const QImage&)>;

    explicit EnlargementMaker(Made made);
    ~EnlargementMaker();
    EnlargementMaker(const EnlargementMaker&) = delete;
    EnlargementMaker& operator=(const EnlargementMaker&) = delete;

    // Asks for the picture smoothly scaled to the size; the view's item (when
    // a view is given) is repainted once it is made.
    void Ask(const Key& key, QImage picture, QSize size, CThumbCtrl* view, int index);
    bool IsUnderWay() const { return !m_waiting.empty(); }

private:
    void OnMessage(const platform::Message& message);

    Made m_made;
    std::unique_ptr<QObject> m_receiver;
    std::shared_ptr<platform::QtMessageTarget> m_target;
    std::unique_ptr<ThreadedDispatch> m_thread;
    // The items that wait for each key under way.
    std::map<Key, std::vector<std::pair<QPointer<CThumbCtrl>, int>>> m_waiting;
};
