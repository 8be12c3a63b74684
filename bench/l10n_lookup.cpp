// Cost of looking a generic text up: the tray and the message dialog ask for
// a few texts on each rebuild, so this must stay far below a frame.
#include "l10n/app_localizations.h"
#include "l10n/catalogues.h"

#include <benchmark/benchmark.h>

namespace {

void lookupInCatalogue(benchmark::State& state)
{
    tovra::MessageFacility facility;
    const tovra::AppLocalizations l10n =
        tovra::AppLocalizations::load(tovra::Locale{QStringLiteral("zh"), {}, QStringLiteral("CN")}, facility);
    for (auto _ : state)
        benchmark::DoNotOptimize(l10n.systemProxy());
}
BENCHMARK(lookupInCatalogue);

void lookupEnglishDefault(benchmark::State& state)
{
    tovra::MessageFacility facility;
    const tovra::AppLocalizations l10n =
        tovra::AppLocalizations::load(tovra::Locale{QStringLiteral("de"), {}, QStringLiteral("DE")}, facility);
    for (auto _ : state)
        benchmark::DoNotOptimize(l10n.systemProxy());
}
BENCHMARK(lookupEnglishDefault);

void russianPlural(benchmark::State& state)
{
    const tovra::MessageLookup& ru = tovra::messages_ru::messages();
    const QVariant count(21);
    for (auto _ : state)
        benchmark::DoNotOptimize(ru.message("daysAgo", count));
}
BENCHMARK(russianPlural);

} // namespace

BENCHMARK_MAIN();
