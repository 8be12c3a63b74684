// The account page's metric cells in an offscreen window: each is an inset
// box of the shell's theme, in light and in dark, and follows a change of
// the theme while shown.
#include "pages/brand/shell_brightness.h"
#include "pages/common/pages_scene.h"
#include "pages/tovra/brand/shell_theme.h"
#include "providers/global_state.h"
#include "views/frame_services.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct AccountMetricsTest : PagesScene {
    ShellBrightness brightness;

    // What every metric cell of the block draws, against the theme's inset
    // box of radius 16 as it is now.
    void expectInsetBoxes(int cells)
    {
        using namespace pages::brand;
        const ShellScheme scheme = tovraThemeData(shellSchemeOf(frame::themeScheme(globalState()))).scheme;
        const BoxDecoration inset = accountInsetDecoration(scheme, 16);
        const QList<QQuickItem*> boxes = findItems(root.get(), u"metricCellBox"_s);
        ASSERT_EQ(boxes.size(), cells);
        for (QQuickItem* box : boxes) {
            EXPECT_EQ(box->property("radius").toDouble(), 16);
            EXPECT_EQ(box->property("borderColor").value<QColor>(), inset.borderColour);
            EXPECT_EQ(box->property("borderWidth").toDouble(), inset.borderWidth);
            const QVariantList stops = box->property("stops").toList();
            ASSERT_EQ(stops.size(), inset.gradient.size());
            for (qsizetype i = 0; i < stops.size(); ++i) {
                const QVariantMap stop = stops[i].toMap();
                EXPECT_EQ(stop.value(u"position"_s).toDouble(), inset.gradient[i].position);
                EXPECT_EQ(stop.value(u"color"_s).value<QColor>(), inset.gradient[i].colour);
            }
        }
    }
};

TEST_F(AccountMetricsTest, EachCellIsTheThemesInsetBoxAndFollowsTheTheme)
{
    ShellBrightness::set(false);
    load(uR"(import Tovra.Pages.AccountPage
        Item {
            width: 400; height: 300
            AccountMetricsBlock {
                width: 400
                metrics: [{ label: "余额", value: "¥12.00" }, { label: "佣金", value: "¥3.50" },
                          { label: "邀请", value: "4" }]
            }
        })"_s);
    ASSERT_TRUE(root);
    expectInsetBoxes(3);

    ShellBrightness::set(true);
    expectInsetBoxes(3);
}

} // namespace
