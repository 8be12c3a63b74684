// The platform tells of reachability and medium changes that may leave the
// connection kinds as they were; the application view must hear only real
// changes (each one it hears can raise the IP check counter).
#include "app_view/connectivity_source.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tovra {
namespace {

TEST(ConnectivitySourceTest, AnnouncesAListOnlyWhenItDiffersFromTheOneBefore)
{
    ConnectivitySource source;
    QSignalSpy announced(&source, &ConnectivitySource::changed);
    const struct {
        QStringList offered;
        bool announced;
    } steps[] = {
        {source.kinds(), false}, // the kinds at creation
        {{u"bluetooth"_s}, true},
        {{u"bluetooth"_s}, false},
        {{u"bluetooth"_s, u"vpn"_s}, true},
        {{}, true},
        {{}, false},
    };
    for (const auto& step : steps) {
        announced.clear();
        source.offer(step.offered);
        ASSERT_EQ(announced.size(), step.announced ? 1 : 0) << step.offered.join(u',').toStdString();
        if (step.announced) {
            EXPECT_EQ(announced.first().first().toStringList(), step.offered);
        }
    }
}

} // namespace
} // namespace tovra
