// The diagnostics' file check hashing a 256 MiB file (read as a stream) beside
// OpenSSL hashing the same bytes already in memory.
#include "pages/tovra/settings/diagnostics/windows_diagnostics_sources.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "qt_benchmark_main.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

using namespace tovra;
using namespace Qt::StringLiterals;

namespace {

// 268,435,456 bytes, a multiple of 4, so that whole 32-bit words fill the buffer exactly.
constexpr qsizetype kSize = qsizetype(256) << 20;

struct Fixture {
    QTemporaryDir dir;
    // Uses dir, so it must stay declared after it.
    QString path = dir.filePath(u"tovraCore.exe"_s);
    QByteArray bytes;

    Fixture()
    {
        bytes.resize(kSize);
        // The fixed seed gives the same bytes in each run.
        QRandomGenerator generator(42);
        // The count is in 32-bit words, not bytes: 67,108,864 of them.
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), kSize / 4);
        // Closed, and so flushed, when the constructor ends, before a benchmark reads it.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
};

std::unique_ptr<Fixture> theFixture;

Fixture& fixture()
{
    if (!theFixture)
        theFixture = std::make_unique<Fixture>();
    return *theFixture;
}

void FileCheck(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const std::optional<QString> digest = pages::settings::sha256OfFile(f.path);
        if (!digest)
            state.SkipWithError("no digest");
        benchmark::DoNotOptimize(digest);
    }
    // Turns the time into a throughput, counted alike on both sides.
    state.SetBytesProcessed(state.iterations() * kSize);
}

void OpenSslInMemory(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        // Room for the largest digest OpenSSL gives; SHA-256 fills 32 bytes of it.
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(f.bytes.constData(), size_t(f.bytes.size()), digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

BENCHMARK(FileCheck)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OpenSslInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Without the reset the fixture would live until static destruction, after main has returned.
    return runBenchmarksInQtApplication(argc, argv, [] { theFixture.reset(); });
}
