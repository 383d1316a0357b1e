#pragma once

#include "database/dispatch/DBDispatch.h"
#include "database/dispatch/DatabaseCmd.h"
#include "database/dispatch/DBFrontEnd.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// One unit of database work as one command. `work` is a callable that runs
// on the database thread (its SQL through the database's queries or
// connection, the in-place forms of other work, a MainNestedTransaction
// when it writes several rows that belong together) and returns its result
// by value: records, vectors, counts. Nothing it returns may point into the
// database's or a window's state. Work that takes a CLiveDB& is handed the
// database it runs on.
//
// - DB_Call: the command runs behind the commands the caller queued before
//   and ahead of every other thread's; the caller waits for it alone, and
//   what it wrote is committed when it returns. On the database thread
//   (inside another command) the work runs in place. Callable from any
//   thread, the UI thread included.
// - DB_CallThen: the command is queued and the caller goes on; once it ran,
//   `done(result)` runs on the thread that `post` delivers to (a window's call
//   queue: platform::QtCallQueue::Poster), and is dropped with the result when
//   that receiver is gone.
//
// The work runs inside one nesting level of a transaction (inside the
// worker's batch when one is open: then no statement is added), so that its
// statements read one state of the file and its writes land together.
//
// The specified DB_* functions stay as thin wrappers over their commands;
// new code asks with these two.

// Delivers a call on a receiver's thread; false when the receiver is gone.
using DbCallPoster = std::function<bool(std::function<void()>)>;

namespace db_call_detail {

template <class Work>
auto RunWork(Work& work, CLiveDB& database)
{
    if constexpr (std::is_invocable_v<Work&, CLiveDB&>)
        return work(database);
    else
        return work();
}

template <class Work>
using ResultOf = decltype(RunWork(std::declval<Work&>(), std::declval<CLiveDB&>()));

template <class Work>
class CallCmd final : public CDatabaseCmd {
public:
    explicit CallCmd(Work work) : m_work(std::move(work)) {}
    int Execute(CLiveDB& database) override
    {
        const MainNestedTransaction level(database);
        m_result.emplace(RunWork(m_work, database));
        return 1;
    }
    std::optional<ResultOf<Work>> Take() { return std::move(m_result); }

private:
    Work m_work;
    std::optional<ResultOf<Work>> m_result;
};

template <class Work, class Done>
class ThenCmd final : public CDatabaseCmd {
public:
    ThenCmd(Work work, DbCallPoster post, Done done)
        : m_work(std::move(work)), m_post(std::move(post)), m_done(std::make_shared<Done>(std::move(done)))
    {
    }
    int Execute(CLiveDB& database) override
    {
        // Shared, so that the posted call stays copyable whatever it carries.
        std::shared_ptr<ResultOf<Work>> result;
        {
            const MainNestedTransaction level(database);
            result = std::make_shared<ResultOf<Work>>(RunWork(m_work, database));
        }
        return m_post([done = m_done, result] { (*done)(std::move(*result)); }) ? 1 : 0;
    }

private:
    Work m_work;
    DbCallPoster m_post;
    std::shared_ptr<Done> m_done;
};

} // namespace db_call_detail

// The result, or nothing when the database dispatcher is not running.
template <class Work>
[[nodiscard]] std::optional<db_call_detail::ResultOf<Work>> DB_Call(Work work)
{
    db_call_detail::CallCmd<Work> command(std::move(work));
    const bool ran = OnDatabaseThread() ? RunDbCommandInPlace(command) : RunDbCommandNow(command);
    if (!ran)
        return std::nullopt;
    return command.Take();
}

// False when the command could not be queued: then neither part runs.
template <class Work, class Done>
[[nodiscard]] bool DB_CallThen(Work work, DbCallPoster post, Done done)
{
    return DB_PostCommand(
        std::make_unique<db_call_detail::ThenCmd<Work, Done>>(std::move(work), std::move(post), std::move(done)));
}
