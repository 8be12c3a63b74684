#pragma once
// Google Benchmark's main for benchmarks that need a Qt application object
// (event loops, worker threads, timers). `beforeExit` runs while the
// application object still lives.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>

inline int runBenchmarksInQtApplication(int argc, char** argv, const std::function<void()>& beforeExit = {})
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeExit)
        beforeExit();
    return 0;
}
