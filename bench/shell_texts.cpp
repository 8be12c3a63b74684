// Cost of the shell's run-time text choice: every build of a shell view runs
// tx, lx or toTraditional for each of its labels, so one call must stay a
// small fraction of a frame even for a Traditional Chinese locale, where the
// phrase table is scanned once per phrase.
#include "pages/tovra/shell/shell_texts.h"

#include <benchmark/benchmark.h>

using namespace tovra::shell;
using namespace Qt::StringLiterals;

namespace {

void lxEnglish(benchmark::State& state)
{
    const TextContext english{true, false};
    const QString label = u"暂无邀请码，生成后可复制邀请链接"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(lx(english, label));
}
BENCHMARK(lxEnglish);

void lxSimplified(benchmark::State& state)
{
    const TextContext simplified;
    const QString label = u"暂无邀请码，生成后可复制邀请链接"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(lx(simplified, label));
}
BENCHMARK(lxSimplified);

void lxTraditionalLabel(benchmark::State& state)
{
    const TextContext traditional{false, true};
    const QString label = u"暂无邀请码，生成后可复制邀请链接"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(lx(traditional, label));
}
BENCHMARK(lxTraditionalLabel);

void toTraditionalSentence(benchmark::State& state)
{
    const QString sentence = u"请先购买套餐，购买成功后再更新节点配置；链式代理设置可在个人中心修改。"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(toTraditional(sentence));
}
BENCHMARK(toTraditionalSentence);

} // namespace

BENCHMARK_MAIN();
