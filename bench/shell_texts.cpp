// Cost of the shell's run-time text choice: every build of a shell view runs
// tx, lx or toTraditional for each of its labels, so one call must stay a
// small fraction of a frame even for a Traditional Chinese locale, where the
// phrase table is scanned once per phrase.
#include "pages/tovra/brand/shell_texts.h"

#include <benchmark/benchmark.h>

using namespace tovra::pages::brand;
using namespace Qt::StringLiterals;

namespace {

// One label of the dictionary, in each of the three forms.
void lxIn(benchmark::State& state, TextContext context)
{
    const QString label = u"暂无邀请码，生成后可复制邀请链接"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(lx(context, label));
}
BENCHMARK_CAPTURE(lxIn, english, TextContext{true, false});
BENCHMARK_CAPTURE(lxIn, simplified, TextContext{false, false});
BENCHMARK_CAPTURE(lxIn, traditional, TextContext{false, true});

void toTraditionalSentence(benchmark::State& state)
{
    const QString sentence = u"请先购买套餐，购买成功后再更新节点配置；链式代理设置可在个人中心修改。"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(toTraditional(sentence));
}
BENCHMARK(toTraditionalSentence);

} // namespace

BENCHMARK_MAIN();
