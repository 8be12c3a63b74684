// The document the core runs, built from a large profile (5,000 proxies, 200
// groups, 50,000 rules) with 1,000 added rules: our build from the raw map to
// the YAML text and its MD5, beside yaml-cpp reading and writing that same
// document; and the override script runner with an identity `main` on the
// same profile.
#include "bench_core_env.h"
#include "support/large_profile.h"

#include "profile_config/override_script.h"
#include "profile_config/real_profile_task.h"
#include "support/run_task.h"

#include <QCoreApplication>
#include <QDir>

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>

namespace {

using namespace Qt::Literals::StringLiterals;
using bench_profile::document;
using tovra::Json;

tovra::MakeRealProfileState state()
{
    tovra::MakeRealProfileState s;
    s.profilesPath = u"/home/user/.local/share/tovra/profiles"_s;
    s.profileId = 123456789;
    s.rawConfig = document();
    s.defaultUA = u"tovra/v1.0.0 Platform/windows"_s;
    s.overrideDns = true;
    s.appendSystemDns = true;
    s.realPatchConfig.hosts = {{u"nas.lan"_s, u"192.168.1.2, 192.168.1.3"_s}};
    for (int i = 0; i < 1000; ++i) {
        const QString line = i % 100 == 99 ? u"DOMAIN-SUFFIX,added"_s + QString::number(i) + u".example,MATCH"_s
                                           : u"DOMAIN-SUFFIX,added"_s + QString::number(i) + u".example,DIRECT"_s;
        s.addedRules.append(tovra::Rule::parse(line, i));
    }
    return s;
}

const tovra::MakeRealProfileState& input()
{
    static const tovra::MakeRealProfileState s = state();
    return s;
}

// The build on the worker: the state handed over (moved in by the set-up),
// turned into the text and its MD5.
void BM_MakeRealProfile(benchmark::State& bench)
{
    std::size_t bytes = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        tovra::MakeRealProfileState s = input();
        bench.ResumeTiming();
        tovra::RealProfile out = tovra::detail::makeRealProfileTask(std::move(s));
        bytes = std::size_t(out.config.size());
        benchmark::DoNotOptimize(out.md5.data());
    }
    bench.counters["document_chars"] = double(bytes);
}
BENCHMARK(BM_MakeRealProfile)->Unit(benchmark::kMillisecond);

// The same with a copy of the state inside the timing, for a caller that
// keeps its map.
void BM_MakeRealProfileFromCopy(benchmark::State& bench)
{
    for (auto _ : bench) {
        tovra::RealProfile out = tovra::detail::makeRealProfileTask(input());
        benchmark::DoNotOptimize(out.md5.data());
    }
}
BENCHMARK(BM_MakeRealProfileFromCopy)->Unit(benchmark::kMillisecond);

void BM_YamlCppParseAndEmit(benchmark::State& bench)
{
    const std::string text = tovra::detail::makeRealProfileTask(input()).config.toStdString();
    for (auto _ : bench) {
        const YAML::Node node = YAML::Load(text);
        YAML::Emitter out;
        out << node;
        benchmark::DoNotOptimize(out.c_str());
    }
    bench.counters["document_bytes"] = double(text.size());
}
BENCHMARK(BM_YamlCppParseAndEmit)->Unit(benchmark::kMillisecond);

// The whole run: the program made, the script runner started with it, the
// identity `main` evaluated there and its answer read back.
void BM_HandleEvaluateIdentity(benchmark::State& bench)
{
    // The runner is found beside the client's executable: the build's.
    const tovra::ScopedAppPath paths(tovra::AppPath(QDir::tempPath(), QDir::tempPath(), tovra::bench::buildBinDir()));
    const QString script = u"function main(config) {\n  return config;\n}\n"_s;
    for (auto _ : bench) {
        Json config = document();
        Json out = tovra::test::runTask(tovra::handleEvaluate(script, config));
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_HandleEvaluateIdentity)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return runBenchmarksInQtApplication(argc, argv); }
