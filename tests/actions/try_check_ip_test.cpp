/*
 * Runs tryCheckIp() with and without a known address, loading and not, and reads the request
 * counter to see whether a check was asked for.
 */
#include "actions/setup_action.h"
#include "providers/app_state_cells.h"
#include "providers/network_detection.h"

#include <gtest/gtest.h>

using namespace tovra;

// An IP check is asked for only when none is known and none is running.
TEST(SetupActionTryCheckIp, AsksOnlyWithoutAnIpAndNotLoading)
{
    struct Case {
        NetworkDetectionState state;
        qint64 asked;
    };
    const IpInfo ip{QStringLiteral("203.0.113.9"), QStringLiteral("JP")};
    const Case cases[] = {
        {{true, std::nullopt}, 0},
        {{true, ip}, 0},
        {{false, ip}, 0},
        {{false, std::nullopt}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.state).toStdString());
        // A fresh container for each row starts the counter at zero, so a request from one row
        // cannot count in the next.
        StateContainer cells;
        cells.set(networkDetectionProvider(), c.state);
        cells.notifier(setupActionProvider()).tryCheckIp();
        EXPECT_EQ(cells.read(checkIpNumProvider()), c.asked);
        EXPECT_EQ(cells.read(networkDetectionProvider()), c.state);
    }
}
