#include "common/core_log.h"
#include "providers/app_state_cells.h"
#include "providers/global_state.h"

#include <gtest/gtest.h>

using namespace tovra;

// The attached flag is process-wide and never reset; nothing else in this
// binary reads the logs cell.
TEST(CoreLog, linesOfTheCoreLinkGoToTheClientsLog)
{
    StateContainer c({CellOverride::value(logsProvider(), FixedList<Log>(1000))});
    globalState().setContainer(&c);
    globalState().markAttached();
    coreLog(u"IPC Connected"_qs);
    coreLog(u"Failed to start core process: x"_qs, LogLevel::error);
    const FixedList<Log> lines = c.read(logsProvider());
    globalState().setContainer(nullptr);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].payload, u"[APP] IPC Connected"_qs);
    EXPECT_EQ(lines[1].payload, u"[APP] Failed to start core process: x"_qs);
    EXPECT_EQ(lines[1].logLevel, LogLevel::error);
}
