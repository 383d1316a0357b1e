#pragma once

#include "core/live/BaseCollection.h"
#include "imaging/UserSession.h"
#include "tests/support/TempHome.h"

#include <QColor>

#include <filesystem>
#include <memory>
#include <string>

namespace tulk::test {

// A real profile (its three database files, dispatchers and image cache in
// a temporary home) and a view collection of `files` picture files of this
// computer: the even ones with a stored green thumbnail, the odd ones small
// blue pictures on disk without one, which a view has decoded. Shared by the
// thumbnail view tests and the scrolling benchmark.
class ThumbProfile {
public:
    static inline const QColor kStoredColour{40, 170, 40};
    static inline const QColor kFileColour{40, 40, 200};

    explicit ThumbProfile(int files, bool remote = false);
    ~ThumbProfile();
    ThumbProfile(const ThumbProfile&) = delete;
    ThumbProfile& operator=(const ThumbProfile&) = delete;

    bool IsReady() const { return m_ready; }
    CBaseCollection& Collection() { return *m_collection; }
    static std::string KeyOf(int n);
    // Colours through JPEG stay within a few steps.
    static bool Near(const QColor& a, const QColor& b);

private:
    bool Build(int files, bool remote);

    TempHome m_home;
    std::unique_ptr<CUserSession> m_session;
    std::unique_ptr<CSelfManagedCollection> m_collection;
    bool m_ready = false;
};

} // namespace tulk::test
