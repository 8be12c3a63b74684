// A failure's trace names the client's own functions, which the executable
// does not export, as well as those of the libraries it loads.
#include "common/file_ext.h"
#include "common/traced_error.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tovra {
namespace {

// Not inlined even when optimised, so the trace holds its frame.
[[gnu::noinline]] void failInTheTestsOwnCode()
{
    throw TracedRuntimeError("failed in the test's own code");
}

QString traceOf(const std::function<void()>& failing)
{
    try {
        failing();
    } catch (...) {
        return stackOf(std::current_exception());
    }
    return {};
}

TEST(TracedErrorTest, TheTraceNamesTheClientsOwnFunctions)
{
    QTemporaryFile notAFolder;
    ASSERT_TRUE(notAFolder.open());
    const struct {
        const char* where;
        std::function<void()> failing;
        QString function;
    } cases[] = {
        {"the test binary", failInTheTestsOwnCode, QStringLiteral("tovra::(anonymous namespace)::failInTheTestsOwnCode()")},
        {"the client library", [&] { safeWriteAsBytes(notAFolder.fileName() + QStringLiteral("/x/y"), "z"); },
         QStringLiteral("tovra::safeWriteAsBytes(QString const&, QByteArray const&)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        const QString trace = traceOf(c.failing);
        // A function's part the optimiser moved apart still bears its name
        // (" [clone .cold]").
        EXPECT_TRUE(trace.contains(u' ' + c.function)) << trace.toStdString();
        // The test's own frame, deeper down, is named too.
        EXPECT_TRUE(trace.contains(QStringLiteral("TracedErrorTest_TheTraceNamesTheClientsOwnFunctions_Test::TestBody()")))
            << trace.toStdString();
    }
}

TEST(TracedErrorTest, AnErrorWithoutATraceGivesNone)
{
    EXPECT_EQ(stackOf(std::make_exception_ptr(std::runtime_error("plain"))), QString());
    EXPECT_EQ(stackOf(nullptr), QString());
    EXPECT_FALSE(traceOf([] { throw TracedRuntimeError("traced"); }).isEmpty());
}

} // namespace
} // namespace tovra
