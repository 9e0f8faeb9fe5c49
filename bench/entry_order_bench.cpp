// Ordering a full table of 5,000 rows with orderEntries() beside std::sort of the same
// rows, in four starting orders. The goal is orderEntries() within 10 times std::sort
// in every order; both run in the same process so the figures compare directly.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/entry_order.h"
#include "engine/entry_table.h"

namespace {

constexpr std::size_t kRows = tesmoro::EntryTable::kCapacity;

enum class StartOrder { Ascending, Descending, Random, AllEqual };

struct Row {
    std::int16_t minutes;
    std::int16_t seconds;
    std::int16_t centis;
    std::string text;
};

bool earlier(const Row& a, const Row& b) {
    return std::tie(a.minutes, a.seconds, a.centis) < std::tie(b.minutes, b.seconds, b.centis);
}

/// Rows in the given order; the times spread over about 83 minutes like a long
/// recording, and the texts are of lyric length so that moving a row costs what it does
/// in a real split.
std::vector<Row> makeRows(StartOrder order) {
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (std::size_t i = 0; i < kRows; ++i) {
        const std::size_t centis = i * 100;  // one row per second
        rows.push_back({static_cast<std::int16_t>(centis / 6000),
                        static_cast<std::int16_t>(centis / 100 % 60),
                        static_cast<std::int16_t>(i * 37 % 100),
                        "lyric line " + std::to_string(i) + " of a rather long song"});
    }
    switch (order) {
        case StartOrder::Ascending:
            std::sort(rows.begin(), rows.end(), earlier);
            break;
        case StartOrder::Descending:
            std::sort(rows.begin(), rows.end(),
                      [](const Row& a, const Row& b) { return earlier(b, a); });
            break;
        case StartOrder::Random: {
            std::mt19937 generator(20240613);  // fixed, so every run sorts the same rows
            std::shuffle(rows.begin(), rows.end(), generator);
            break;
        }
        case StartOrder::AllEqual:
            for (Row& row : rows) {
                row.minutes = 1;
                row.seconds = 0;
                row.centis = 0;
            }
            break;
    }
    return rows;
}

tesmoro::EntryTable makeTable(const std::vector<Row>& rows) {
    tesmoro::EntryTable table;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        table.minutes[i + 1] = rows[i].minutes;
        table.seconds[i + 1] = rows[i].seconds;
        table.centis[i + 1] = rows[i].centis;
        table.texts[i + 1] = rows[i].text;
    }
    table.count = rows.size();
    return table;
}

void orderEntriesBench(benchmark::State& state, StartOrder order) {
    const tesmoro::EntryTable start = makeTable(makeRows(order));
    for (auto _ : state) {
        state.PauseTiming();
        tesmoro::EntryTable table = start;
        state.ResumeTiming();
        tesmoro::orderEntries(table);
        benchmark::DoNotOptimize(table.texts.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}

void stdSortBench(benchmark::State& state, StartOrder order) {
    const std::vector<Row> start = makeRows(order);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Row> rows = start;
        state.ResumeTiming();
        std::sort(rows.begin(), rows.end(), earlier);
        benchmark::DoNotOptimize(rows.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}

// Each order's two benchmarks are registered side by side, so they run one after the
// other and their lines stand together in the report.
const bool kRegistered = [] {
    const std::pair<const char*, StartOrder> orders[] = {
        {"ascending", StartOrder::Ascending},
        {"descending", StartOrder::Descending},
        {"random", StartOrder::Random},
        {"all_equal", StartOrder::AllEqual},
    };
    for (const auto& [name, order] : orders) {
        benchmark::RegisterBenchmark((std::string("OrderEntries/") + name).c_str(),
                                     orderEntriesBench, order)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("StdSort/") + name).c_str(), stdSortBench, order)
            ->Unit(benchmark::kMicrosecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
