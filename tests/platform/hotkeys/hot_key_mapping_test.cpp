/*
 * Checks how HID keyboard usages and modifiers turn into the numbers X11 needs for a grab. A usage
 * goes through evdevCodeForHidUsage and x11KeycodeForHidUsage, while the modifiers go through
 * X11HotKeys::modifierMask; either path gives an empty optional for input that has no X11 form.
 * The last test takes the whole way through hotKeyFacility() with no display, where a refusal
 * arrives as HotKeyError.
 */
#include "platform/hotkeys/hid_usage.h"
#include "platform/hotkeys/hot_key_facility.h"
#include "platform/hotkeys/x11_hot_keys.h"

#include <gtest/gtest.h>

namespace tovra::platform {
namespace {

TEST(HotKeyMappingTest, HidUsagesOfTheKeyboardPageBecomeEvdevAndX11Keycodes)
{
    struct Case {
        const char* key;
        quint32 usage;
        std::optional<quint16> evdev;
    };
    // The upper 16 bits are the usage page and must be 0x0007. The "no page" row has the same low
    // bits as A, so a lookup that ignored the page would answer 30.
    const QList<Case> cases{
        {"A", 0x00070004, 30},
        {"K", 0x0007000E, 37},
        {"Z", 0x0007001D, 44},
        {"1", 0x0007001E, 2},
        {"0", 0x00070027, 11},
        {"Enter", 0x00070028, 28},
        {"Escape", 0x00070029, 1},
        {"Space", 0x0007002C, 57},
        {"F1", 0x0007003A, 59},
        {"F12", 0x00070045, 88},
        {"Right", 0x0007004F, 106},
        {"Up", 0x00070052, 103},
        {"KP0", 0x00070062, 82},
        {"F24", 0x00070073, 194},
        {"Volume down", 0x00070081, 114},
        {"Left Ctrl", 0x000700E0, 29},
        {"Right GUI", 0x000700E7, 126},
        {"no key (0)", 0x00070000, std::nullopt},
        {"error roll-over", 0x00070001, std::nullopt},
        {"past the table", 0x00070082, std::nullopt},
        {"between tables", 0x000700DF, std::nullopt},
        {"past the modifiers", 0x000700E8, std::nullopt},
        {"consumer page", 0x000C00E9, std::nullopt},
        {"no page", 0x00000004, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(evdevCodeForHidUsage(c.usage), c.evdev);
        const auto keycode = x11KeycodeForHidUsage(c.usage);
        EXPECT_EQ(keycode.has_value(), c.evdev.has_value());
        if (keycode) {
            // X11 keycodes lie 8 above evdev codes: K is evdev 37, so its keycode is 45.
            EXPECT_EQ(*keycode, *c.evdev + 8);
        }
    }
}

TEST(HotKeyMappingTest, ModifiersBecomeX11MasksAndFnHasNone)
{
    using M = HotKeyModifier;
    EXPECT_EQ(X11HotKeys::modifierMask({}), 0);
    EXPECT_EQ(X11HotKeys::modifierMask({M::shift}), 0x01);
    EXPECT_EQ(X11HotKeys::modifierMask({M::capsLock}), 0x02);
    // Masks are joined by OR: control 0x04 and alt 0x08 give 0x0C.
    EXPECT_EQ(X11HotKeys::modifierMask({M::control, M::alt}), 0x0C);
    EXPECT_EQ(X11HotKeys::modifierMask({M::meta}), 0x40);
    // One modifier without a mask voids the whole set. Dropping fn instead would turn control+fn
    // into plain control.
    EXPECT_EQ(X11HotKeys::modifierMask({M::control, M::fn}), std::nullopt);
}

TEST(HotKeyMappingTest, WithoutAnXDisplayEveryRegistrationIsRefused)
{
    // These tests run offscreen.
    ASSERT_FALSE(X11HotKeys::isAvailable());
    EXPECT_THROW(hotKeyFacility().registerHotKey({"id", 0x0007000E, {HotKeyModifier::control}}, [] {}), HotKeyError);
    EXPECT_NO_THROW(hotKeyFacility().unregisterAll());
}

} // namespace
} // namespace tovra::platform
