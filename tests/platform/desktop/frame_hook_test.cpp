// Work handed to the frame hook runs once after the next frame, also when
// several frames reach the UI thread together (a window drawing on its own
// thread can swap twice before the first swap is handled here).
#include "platform/desktop/frame_hook.h"

#include "support/wait_until.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace tovra::platform {
namespace {

TEST(FrameHookTest, WorkRunsOnceWhenFramesArriveTogether)
{
    QQuickWindow window;
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return window.isExposed(); }));

    int runs = 0;
    qtFrameHook().afterNextFrame([&] { ++runs; });
    Q_EMIT window.frameSwapped();
    Q_EMIT window.frameSwapped();
    ASSERT_TRUE(test::waitUntil([&] { return runs > 0; }));
    // Whatever frames are still on their way: no second run.
    Q_EMIT window.frameSwapped();
    test::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(runs, 1);
}

} // namespace
} // namespace tovra::platform
