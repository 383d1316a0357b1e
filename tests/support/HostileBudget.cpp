#include "tests/support/HostileBudget.h"

#include "fuzz/bodies/modules/FuzzFiles.h"
#include "platform/image/DecodeWorkerPool.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace tulk::test {

namespace {

// A child that hangs is given up on after this; no road comes near it.
constexpr int kChildMs = 5 * 60 * 1000;

const std::filesystem::path& HostileFolder()
{
    static const std::unique_ptr<TempHome> folder = [] {
        auto made = std::make_unique<TempHome>(false);
        const std::string command = "python3 '" + std::string(BuildPath("HOSTILE_WRITER")) + "' --files '"
                                    + made->path().string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return made;
    }();
    return folder->path();
}

struct ChildOutcome {
    std::string verdict;
    long peakKiB = 0;
    // The largest peak of the decode workers it used.
    long workerPeakKiB = 0;
};

// Runs the check on the bytes in a child: its verdict (or what ended it)
// and its peak memory.
ChildOutcome RunInChild(const HostileRoad& road, const std::string& bytes)
{
    int answer[2];
    if (pipe(answer) != 0)
        return {"no pipe", 0};
    // Nothing buffered may be written twice.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return {"no child", 0};
    if (child == 0) {
        close(answer[0]);
        std::string verdict;
        // What the road costs above what the child held at its start (the
        // test program's own memory, forked with it).
        const std::uint64_t growth = PeakMemoryGrowth([&] {
            // As the program does: the pictures' decodes go to its workers.
            DecodeWorkerPool pool(BuildPath("DECODE_WORKER"));
            const DecodeWorkerPool::Scope scope(pool);
            verdict = road.check(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        });
        // The workers have ended with the pool and been waited for.
        rusage workers{};
        getrusage(RUSAGE_CHILDREN, &workers);
        const std::string line = std::to_string(growth / 1024) + " " + std::to_string(workers.ru_maxrss) + " "
                                 + (verdict.empty() ? "ok" : verdict);
        (void)!write(answer[1], line.data(), line.size());
        // Without exit's handlers: the parent's objects are not the child's to end.
        _exit(0);
    }
    close(answer[1]);
    ChildOutcome outcome;
    std::string said;
    char buffer[512];
    for (;;) {
        pollfd ready{answer[0], POLLIN, 0};
        if (poll(&ready, 1, kChildMs) <= 0) {
            kill(child, SIGKILL);
            outcome.verdict = "no answer within minutes";
            break;
        }
        const ssize_t got = read(answer[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    close(answer[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return {"the child was lost", 0};
    // What a child that ended before it could say what it took held, its
    // workers included.
    outcome.peakKiB = usage.ru_maxrss;
    for (long* peak : {&outcome.peakKiB, &outcome.workerPeakKiB}) {
        const std::size_t space = said.find(' ');
        if (space == std::string::npos)
            break;
        *peak = std::atol(said.substr(0, space).c_str());
        said.erase(0, space + 1);
    }
    if (outcome.verdict.empty()) {
        if (WIFSIGNALED(status))
            outcome.verdict = "ended by signal " + std::to_string(WTERMSIG(status));
        else if (said != "ok")
            outcome.verdict = said.empty() ? "no verdict" : said;
    }
    return outcome;
}

} // namespace

void ExpectHostileFilesWithinBudget(const std::vector<HostileRoad>& roads)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(HostileFolder()))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    // The checks' folder is made here, so that the children share it and this
    // process removes it at its exit: the children end without exit's handlers.
    ASSERT_FALSE(FuzzFolder().empty());
    int runs = 0;
    for (const HostileRoad& road : roads) {
        long largest = 0;
        std::string costliest;
        long largestWorker = 0;
        std::string costliestWorker;
        for (const std::filesystem::path& file : files) {
            if (std::find(road.kinds.begin(), road.kinds.end(), file.extension().string()) == road.kinds.end())
                continue;
            std::ifstream in(file, std::ios::binary);
            const std::string bytes = road.prefix
                                      + std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            const ChildOutcome outcome = RunInChild(road, bytes);
            EXPECT_EQ(outcome.verdict, "") << road.name << ": " << file.filename();
            EXPECT_LT(outcome.peakKiB, kHostileBudgetKiB) << road.name << ": " << file.filename();
            EXPECT_LT(outcome.workerPeakKiB, kHostileWorkerKiB) << road.name << ": " << file.filename();
            if (outcome.peakKiB > largest) {
                largest = outcome.peakKiB;
                costliest = file.filename().string();
            }
            if (outcome.workerPeakKiB > largestWorker) {
                largestWorker = outcome.workerPeakKiB;
                costliestWorker = file.filename().string();
            }
            ++runs;
        }
        std::printf("%s: largest peak %ld MiB (%s), of a decode worker %ld MiB (%s)\n", road.name.c_str(),
                    largest / 1024, costliest.c_str(), largestWorker / 1024, costliestWorker.c_str());
    }
    EXPECT_GT(runs, 0) << "no hostile file is of a kind the roads read";
}

} // namespace tulk::test
