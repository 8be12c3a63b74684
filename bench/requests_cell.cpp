// 10,000 connections appended to the 1,000-entry connections cell with three
// listeners, beside the same copy-and-append on a bare bounded list: what
// the cell adds to the copy every append costs anyway.
#include "providers/app_state_cells.h"
#include "qt_benchmark_main.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tovra;

namespace {

// Times the same appends in two ways: through the notifier of a cell with listeners, and as a
// plain copy, add and assign on a FixedList. Both take their items from connections() and start
// each round with an empty list of the same capacity, so the difference between them is the cell's
// share.
constexpr int kAppends = 10000;

QList<TrackerInfo> connections()
{
    QList<TrackerInfo> out;
    for (int i = 0; i < kAppends; ++i) {
        TrackerInfo t;
        t.id = QString::number(i);
        t.rule = QStringLiteral("MATCH");
        t.chains = {QStringLiteral("DIRECT")};
        out.append(t);
    }
    return out;
}

void BM_RequestsCellAddTracker(benchmark::State& state)
{
    const QList<TrackerInfo> items = connections();
    for (auto _ : state) {
        // A new container each round, so that no round starts with the entries of the one before.
        StateContainer c({CellOverride::value(requestsProvider(), FixedList<TrackerInfo>(AppState::maxRequests))});
        QObject owner;
        qsizetype seen = 0;
        // Each listener adds up the sizes it is shown, which gives it a little work whose result
        // is used after the loop.
        for (int l = 0; l < 3; ++l)
            c.listen(requestsProvider(), &owner, [&seen](const FixedList<TrackerInfo>& v) { seen += v.size(); });
        Requests& requests = c.notifier(requestsProvider());
        for (const auto& t : items)
            requests.addTracker(t);
        benchmark::DoNotOptimize(seen);
    }
    // Counts appends rather than rounds, so the rate reads as connections per second.
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_RequestsCellAddTracker)->Unit(benchmark::kMillisecond);

void BM_BareFixedListCopyAndAdd(benchmark::State& state)
{
    const QList<TrackerInfo> items = connections();
    for (auto _ : state) {
        FixedList<TrackerInfo> list(AppState::maxRequests);
        for (const auto& t : items) {
            // The add goes to a copy, which then replaces the list.
            FixedList<TrackerInfo> next = list.copyWith();
            next.add(t);
            list = next;
        }
        benchmark::DoNotOptimize(list.size());
    }
    state.SetItemsProcessed(state.iterations() * kAppends);
}
BENCHMARK(BM_BareFixedListCopyAndAdd)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return runBenchmarksInQtApplication(argc, argv); }
