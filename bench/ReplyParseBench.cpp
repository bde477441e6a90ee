// Parsing large JSON: a sync reply and an agent's request line.
//
// Goal: a 7 MB reply of 200,000 objects parsed in at most 0.3 s, by both parsers.
#include "JSONRPC.h"
#include "sync/SyncProtocol.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace tavro;

namespace {

// Objects of about 35 bytes each, as the rows of a large pull.
std::string objects(int count) {
    std::string out;
    out.reserve(size_t(count) * 40);
    char row[64];
    for (int i = 0; i < count; ++i) {
        std::snprintf(row, sizeof row, R"(%s{"id":"r%08d","v":%d,"x":"ab"})", i ? "," : "", i,
                      i % 97);
        out += row;
    }
    return out;
}

void BM_SyncReplyOf200000Objects(benchmark::State& state) {
    const std::string reply = R"({"changes":[)" + objects(200'000) + R"(],"cursor":"c"})";
    for (auto _ : state) {
        auto parsed = SyncProtocol::readSyncReply(reply);
        if (parsed.changeCount() != 200'000)
            state.SkipWithError("the reply was misread");
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["MB"] = double(reply.size()) / 1e6;
}
BENCHMARK(BM_SyncReplyOf200000Objects)->Iterations(5)->Unit(benchmark::kMillisecond);

// The same reply with every row parsed, one at a time, as the engine applies them.
void BM_SyncReplyAndEveryRowOf200000Objects(benchmark::State& state) {
    const std::string reply = R"({"changes":[)" + objects(200'000) + R"(],"cursor":"c"})";
    for (auto _ : state) {
        auto parsed = SyncProtocol::readSyncReply(reply);
        size_t rows = 0;
        for (size_t i = 0; i < parsed.changeCount(); ++i)
            rows += parsed.change(i).is_object();
        if (rows != 200'000)
            state.SkipWithError("the reply was misread");
    }
}
BENCHMARK(BM_SyncReplyAndEveryRowOf200000Objects)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_AgentRequestOf200000Objects(benchmark::State& state) {
    const std::string line =
        R"({"jsonrpc":"2.0","id":1,"method":"x","params":{"rows":[)" + objects(200'000) + "]}}";
    for (auto _ : state) {
        auto parsed = JSONRPC::parse(line);
        if (!std::holds_alternative<JSONRPC::Request>(parsed))
            state.SkipWithError("the line was refused");
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["MB"] = double(line.size()) / 1e6;
}
BENCHMARK(BM_AgentRequestOf200000Objects)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
