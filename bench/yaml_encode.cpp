// The configuration document of a large profile (5,000 proxies, 200 groups,
// 50,000 rules) written as YAML by our writer and by yaml-cpp's emitter from
// the same JSON value.
#include "support/large_profile.h"

#include "common/yaml.h"

#include <benchmark/benchmark.h>

namespace {

using bench_profile::document;
using bench_profile::emit;
using tovra::Json;

void BM_TovraYamlEncode(benchmark::State& state)
{
    const Json& doc = document();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = tovra::yaml().encode(doc);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
    state.counters["output_bytes"] = double(bytes);
}
BENCHMARK(BM_TovraYamlEncode)->Unit(benchmark::kMillisecond);

void BM_YamlCppEmitter(benchmark::State& state)
{
    const Json& doc = document();
    std::size_t bytes = 0;
    for (auto _ : state) {
        YAML::Emitter out;
        emit(out, doc);
        bytes = out.size();
        benchmark::DoNotOptimize(out.c_str());
    }
    state.SetBytesProcessed(std::int64_t(bytes) * state.iterations());
    state.counters["output_bytes"] = double(bytes);
}
BENCHMARK(BM_YamlCppEmitter)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
