// A bench's run of the client through its real window: a child process of
// the bench, started with the arguments given under xvfb-run (Qt's X11
// platform on a virtual X server, as the user paths run it) in a home of its
// own, against the demo's stand-in gateway on the demo build's port and the
// stand-in core. The child reports its figures as lines
// "figure <key> <value>" on its output (sayFigure), which are gathered.
//
// TOVRA_BENCH_CHILD_WRAPPER, when set, is a command put in front of the
// child (a profiler: perf record -g --, heaptrack).
#pragma once

#include "bench_stats.h"
#include "app/client_home.h"
#include "stop_process.h"
#include "support/wait_until.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tovra::bench {

inline void sayFigure(const char* key, double value)
{
    std::printf("figure %s %.2f\n", key, value);
    std::fflush(stdout);
}

// What the stand-ins serve: the subscription's configuration (empty: the
// demo's own) and the core's answers.
struct DemoChildProfile {
    QByteArray configuration;
    QByteArray coreAnswers;
};

// Runs this program again as the child with `arguments`, and gives the
// figures it reported, or none with the reason in `error`.
inline std::map<std::string, double> runDemoChild(const DemoChildProfile& profile, const QStringList& arguments,
                                                  std::chrono::milliseconds limit, QString* error)
{
    using namespace Qt::StringLiterals;
    tovra::test::ClientHome home;
    const QString bin = QDir(QCoreApplication::applicationDirPath() + u"/../bin"_s).canonicalPath();
    QProcessEnvironment env = home.environment();
    env.insert(u"TOVRA_BIN_DIR"_s, bin);
    env.insert(u"TOVRA_QUOR_API_DIR"_s, bin);
    env.insert(u"TOVRA_REGISTRY_FILE"_s, home.path(u"registry.json"_s));
    const QString answers = home.path(u"core-answers.json"_s);
    home.write(answers, profile.coreAnswers);
    env.insert(u"TOVRA_FAKE_CORE_ANSWERS_FILE"_s, answers);

    QProcess gateway;
    QProcessEnvironment gatewayEnv = env;
    if (!profile.configuration.isEmpty()) {
        const QString configuration = home.path(u"subscription.yaml"_s);
        home.write(configuration, profile.configuration);
        gatewayEnv.insert(u"TOVRA_FAKE_GATEWAY_CONFIGURATION_FILE"_s, configuration);
    }
    gateway.setProcessEnvironment(gatewayEnv);
    gateway.start(bin + u"/tovraFakeGateway"_s, {QString::number(TOVRA_DEMO_GATEWAY_PORT), u"1"_s});
    QByteArray said;
    tovra::test::waitUntil(
        [&] {
            said += gateway.readAllStandardOutput();
            return said.contains("gateway-1 https://") || gateway.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(20));
    if (!said.contains("gateway-1 https://")) {
        *error = u"the stand-in gateway did not start: "_s + QString::fromUtf8(gateway.readAllStandardError());
        stopProcess(gateway);
        return {};
    }

    QProcess child;
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList args{u"-a"_s, u"-s"_s, u"-screen 0 1280x900x24"_s};
    args += qEnvironmentVariable("TOVRA_BENCH_CHILD_WRAPPER").split(u' ', Qt::SkipEmptyParts);
    args += QCoreApplication::applicationFilePath();
    args += arguments;
    child.start(u"xvfb-run"_s, args);
    QByteArray out;
    QByteArray err;
    const bool ended = tovra::test::waitUntil(
        [&] {
            out += child.readAllStandardOutput();
            err += child.readAllStandardError();
            return child.state() == QProcess::NotRunning;
        },
        limit);
    out += child.readAllStandardOutput();
    err += child.readAllStandardError();
    stopProcess(child);
    stopProcess(gateway);
    if (!ended || child.exitCode() != 0) {
        *error = u"the child run failed (exit %1): "_s.arg(child.exitCode()) + QString::fromUtf8(out.right(400))
                 + u" | "_s + QString::fromUtf8(err.right(400));
        return {};
    }
    std::map<std::string, double> figures;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 3 && parts[0] == "figure")
            figures[parts[1].toStdString()] = parts[2].toDouble();
    }
    return figures;
}

// Runs one child per iteration of the benchmark and puts the median of each
// figure among its counters; gives every run's figures, or none when a run
// failed (the benchmark is then marked skipped with the reason).
inline std::map<std::string, std::vector<double>>
runDemoChildren(benchmark::State& state, const std::function<std::map<std::string, double>(QString*)>& once)
{
    std::map<std::string, std::vector<double>> all;
    for (auto _ : state) {
        QString error;
        const std::map<std::string, double> figures = once(&error);
        if (figures.empty()) {
            state.SkipWithError(error.toStdString().c_str());
            return {};
        }
        for (const auto& [key, value] : figures)
            all[key].push_back(value);
    }
    for (const auto& [key, values] : all)
        state.counters[key] = medianOf(values);
    return all;
}

} // namespace tovra::bench
