// The shell's theme scope: what it wraps draws in the derived theme and
// follows the application's brightness.
#include "pages/common/pages_scene.h"
#include "shell_brightness.h"

#include <QColor>

#include <gtest/gtest.h>

using namespace tovra;
using namespace tovra::test;
using namespace Qt::StringLiterals;

namespace {

struct TovraThemeTest : PagesScene {
    ShellBrightness brightness;

    static void setBrightness(bool dark) { ShellBrightness::set(dark); }
};

// The brightness is set before loading, so the first colours read are the light ones, and then
// switched twice without reloading the scene.
TEST_F(TovraThemeTest, TheSubtreeDrawsInTheDerivedThemeOfTheBrightnessInEffect)
{
    setBrightness(false);
    load(uR"(import QtQuick.Controls
    Item {
        TovraTheme {
            objectName: "scope"
            anchors.fill: parent
            Label { objectName: "label"; text: "文字" }
            XInput { objectName: "input"; y: 60; width: 300; label: "邮箱" }
        }
    })"_s);
    QQuickItem* label = item(u"label"_s);
    // The frame is looked up inside the input, since its colour is what shows the field colour.
    QQuickItem* frame = findItem(item(u"input"_s), u"inputFrame"_s);
    ASSERT_TRUE(label && frame);
    // Reads both properties afresh on each call, so the same two items must change colour in
    // place.
    const auto colours = [&] {
        return std::pair{label->property("color").value<QColor>(), frame->property("color").value<QColor>()};
    };
    EXPECT_EQ(colours(), std::pair(QColor(0x11, 0x18, 0x27), QColor(0xF3, 0xF6, 0xFA)))
        << "on-surface and field, light";
    setBrightness(true);
    EXPECT_EQ(colours(), std::pair(QColor(0xE3, 0xEA, 0xF1), QColor(0x30, 0x3A, 0x47))) << "dark at the next build";
    // Going back to light shows that no dark colour stays behind.
    setBrightness(false);
    EXPECT_EQ(colours(), std::pair(QColor(0x11, 0x18, 0x27), QColor(0xF3, 0xF6, 0xFA)));
}

} // namespace
