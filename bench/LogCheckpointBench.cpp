// Agents' changes while the library's write-ahead log is checkpointed. Four or six agent servers,
// each on a connection of its own as that many tavro-mcp processes would be, rewrite notes and
// comment on captures of one library, each pausing 0 to 4 ms between calls; every call is timed.
// The log is truncated at each checkpoint, or checkpointed passively and truncated only once a
// reader has kept it past its limit; with no other reader, and with an outside reader that holds
// a snapshot for 1.5 s out of every 2 s (a backup, a folder-sync tool).
//
// Goals: checkpointed passively, the p99 of a change at most 10 ms with and without the outside
// reader, and at most half the truncating checkpoint's without it; without the outside reader,
// the log's file at most 8 times its limit (32.8 MB, 31.25 MiB).
#include "TavroMCPServer.h"
#include "model/Paths.h"
#include "model/Uuid.h"
#include "store/CaptureStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace tavro;
using Clock = std::chrono::steady_clock;
using LogCheckpoint = Database::LogCheckpoint;

namespace {

constexpr int changesPerAgent = 2000;
constexpr int captures = 200;

// A library of its own with `captures` captures of a 2 KB note, removed at the end.
struct Library {
    fs::path home;

    Library() {
        std::string pattern = (fs::temp_directory_path() / "tavro-bench-XXXXXX").string();
        home = mkdtemp(pattern.data());
        setenv("TAVRO_HOME", home.c_str(), 1);
        CaptureStore store(TavroPaths::databasePath(), std::make_shared<NullStoreChangeNotifier>());
        store.db().transaction([&] {
            for (int i = 0; i < captures; ++i) {
                Capture capture{.id = makeUUID(),
                                .createdAt = 1.7e9 + i,
                                .updatedAt = 1.7e9 + i,
                                .note = note(i, 0)};
                ids.push_back(capture.id);
                store.insert(capture);
            }
        });
        store.db().executeRaw("PRAGMA wal_checkpoint(TRUNCATE);");
    }
    ~Library() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }

    static std::string note(int capture, int round) {
        std::string text = "Capture " + std::to_string(capture) + ", round " +
                           std::to_string(round) + "\nSteps to reproduce:\n";
        while (text.size() < 2048)
            text += "Open the cart, press Pay, and the totals overlap the button. ";
        return text;
    }

    std::vector<std::string> ids;
};

// Holds a snapshot of the library for 1.5 s, lets go for 0.5 s, until told to stop.
class OutsideReader {
public:
    explicit OutsideReader(const fs::path& database)
        : thread_([this, database] { read(database); }) {}
    ~OutsideReader() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        woken_.notify_all();
        thread_.join();
    }

private:
    void read(const fs::path& database) {
        Database reader(database);
        std::unique_lock lock(mutex_);
        while (!stopped_) {
            reader.beginRead();
            reader.query("SELECT COUNT(*) AS n FROM captures;");
            woken_.wait_for(lock, std::chrono::milliseconds(1500), [&] { return stopped_; });
            reader.endRead();
            woken_.wait_for(lock, std::chrono::milliseconds(500), [&] { return stopped_; });
        }
    }

    std::mutex mutex_;
    std::condition_variable woken_;
    bool stopped_ = false;
    std::thread thread_;
};

// One agent's calls, alternately a note rewritten and a comment, each timed in milliseconds.
std::vector<double> agentCalls(int agent, const Library& library, LogCheckpoint checkpoint,
                               std::atomic<std::uintmax_t>& largestLog,
                               std::atomic<int>& failures) {
    auto store = std::make_shared<CaptureStore>(TavroPaths::databasePath(),
                                                std::make_shared<NullStoreChangeNotifier>());
    store->db().setLogCheckpoint(checkpoint);
    TavroMCPServer server(-1, store, "agent " + std::to_string(agent));
    const fs::path log = TavroPaths::databasePath().string() + "-wal";
    std::mt19937 random{std::uint32_t(agent)};
    std::uniform_int_distribution<int> pick(0, captures - 1), pause(0, 4000);
    std::vector<double> milliseconds;
    milliseconds.reserve(changesPerAgent);
    for (int round = 0; round < changesPerAgent; ++round) {
        const int capture = pick(random);
        const std::string& id = library.ids[size_t(capture)];
        const JSONRPC::Request request =
            round % 2
                ? JSONRPC::Request{JSON(round), "tools/call",
                                   JSON{{"name", "comment_on_capture"},
                                        {"arguments",
                                         {{"id", id},
                                          {"body", "Seen again, round " + std::to_string(round)}}}}}
                : JSONRPC::Request{
                      JSON(round), "tools/call",
                      JSON{{"name", "update_capture"},
                           {"arguments", {{"id", id}, {"note", Library::note(capture, round)}}}}};
        const auto start = Clock::now();
        const auto reply = server.reply(request);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!reply || !reply->contains("result") || reply->at("result").value("isError", true))
            ++failures;
        std::error_code error;
        const auto size = fs::file_size(log, error);
        for (auto seen = largestLog.load();
             !error && size > seen && !largestLog.compare_exchange_weak(seen, size);) {
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pause(random)));
    }
    return milliseconds;
}

void BM_AgentChanges(benchmark::State& state) {
    const auto checkpoint = state.range(0) ? LogCheckpoint::passive : LogCheckpoint::truncating;
    const bool outsideReader = state.range(1) != 0;
    const auto agents = int(state.range(2));
    for (auto _ : state) {
        state.PauseTiming();
        Library library;
        std::atomic<std::uintmax_t> largestLog{0};
        std::atomic<int> failures{0};
        std::vector<std::vector<double>> calls(static_cast<size_t>(agents));
        state.ResumeTiming();
        {
            std::optional<OutsideReader> reader;
            if (outsideReader)
                reader.emplace(TavroPaths::databasePath());
            std::vector<std::thread> threads;
            for (int agent = 0; agent < agents; ++agent)
                threads.emplace_back([&, agent] {
                    calls[size_t(agent)] =
                        agentCalls(agent, library, checkpoint, largestLog, failures);
                });
            for (auto& thread : threads)
                thread.join();
        }
        state.PauseTiming();
        std::vector<double> all;
        for (const auto& agent : calls)
            all.insert(all.end(), agent.begin(), agent.end());
        std::sort(all.begin(), all.end());
        const auto at = [&](double share) {
            return all[std::min(all.size() - 1, size_t(share * double(all.size())))];
        };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = all.back();
        state.counters["over_15ms"] =
            double(all.end() - std::upper_bound(all.begin(), all.end(), 15.0));
        state.counters["log_max_MiB"] = double(largestLog) / (1 << 20);
        if (failures > 0)
            state.SkipWithError("an agent's change failed");
        state.ResumeTiming();
    }
}
// Arguments: the checkpoint (0 truncating, 1 passive), and the outside reader (0 none, 1 one).
BENCHMARK(BM_AgentChanges)
    ->ArgsProduct({{0, 1}, {0, 1}, {4, 6}})
    ->ArgNames({"passive", "reader", "agents"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
