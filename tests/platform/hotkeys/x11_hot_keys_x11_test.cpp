// Hot keys on a real X server (Xvfb), pressed with xdotool as a user would.
#include "platform/hotkeys/x11_hot_keys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace tovra::platform {
namespace {

using M = HotKeyModifier;
constexpr quint32 keyJ = 0x0007000D;
constexpr quint32 keyK = 0x0007000E;
constexpr quint32 keyF12 = 0x00070045;

class X11HotKeysTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(X11HotKeys::isAvailable()) << "run under an X server (xvfb-run)"; }

    // Presses keys as a user does; the press is through when xdotool ends and
    // the X server has delivered it, which a round trip on our connection
    // after the event loop has turned makes sure of.
    void press(const QString& keys) { ASSERT_EQ(QProcess::execute("xdotool", {"key", keys}), 0) << keys.toStdString(); }
    // Turns the event loop until `count` reaches `n` (true) or 5 s pass.
    bool waitFor(const int& count, int n)
    {
        QElapsedTimer timer;
        timer.start();
        while (count < n && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return count >= n;
    }

    X11HotKeys keys;
};

TEST_F(X11HotKeysTest, AGrabbedCombinationArrivesWithItsModifiersOnly)
{
    int k = 0;
    int sentinel = 0;
    keys.registerHotKey({"k", keyK, {M::control, M::alt}}, [&] { ++k; });
    // X delivers presses in order: once the sentinel has arrived, so has
    // everything pressed before it.
    keys.registerHotKey({"sentinel", keyF12, {M::control}}, [&] { ++sentinel; });
    press("ctrl+k");
    press("ctrl+shift+alt+k");
    press("alt+k");
    press("ctrl+F12");
    ASSERT_TRUE(waitFor(sentinel, 1));
    EXPECT_EQ(k, 0);

    press("ctrl+alt+k");
    ASSERT_TRUE(waitFor(k, 1));

    // With NumLock and CapsLock on, it still arrives; with CapsLock on, the
    // sentinel too.
    press("Num_Lock");
    press("ctrl+alt+k");
    ASSERT_TRUE(waitFor(k, 2));
    press("Caps_Lock");
    press("ctrl+alt+k");
    ASSERT_TRUE(waitFor(k, 3));
    press("ctrl+F12");
    ASSERT_TRUE(waitFor(sentinel, 2));
    press("Num_Lock");
    press("Caps_Lock");
    EXPECT_EQ(k, 3);

    keys.unregisterAll();
    // Released: another client may take it now.
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    auto* error = xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                                45, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr);
    std::free(error);
    xcb_disconnect(other);
}

TEST_F(X11HotKeysTest, ACombinationAnotherClientHoldsFailsAloneAndTheOthersWork)
{
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    // ctrl+alt+j (keycode 44) belongs to another application.
    auto* error = xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1,
                                                                44, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    int j = 0;
    int k = 0;
    EXPECT_THROW(keys.registerHotKey({"j", keyJ, {M::control, M::alt}}, [&] { ++j; }), HotKeyError);
    keys.registerHotKey({"k", keyK, {M::control, M::alt}}, [&] { ++k; });
    EXPECT_THROW(keys.registerHotKey({"fn", keyK, {M::fn, M::alt}}, [] {}), HotKeyError);
    press("ctrl+alt+k");
    EXPECT_TRUE(waitFor(k, 1));
    EXPECT_EQ(j, 0);

    // The failed registration left nothing grabbed: when the other client
    // lets go, nobody holds it (our variants with the locks were given back).
    xcb_ungrab_key(other, 44, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    xcb_flush(other);
    xcb_disconnect(other);
    xcb_connection_t* third = xcb_connect(nullptr, nullptr);
    const xcb_window_t root3 = xcb_setup_roots_iterator(xcb_get_setup(third)).data->root;
    for (const int locks : {0, int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK)}) {
        auto* refused = xcb_request_check(third, xcb_grab_key_checked(third, 1, root3,
                                                                      XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | locks, 44,
                                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        EXPECT_EQ(refused, nullptr) << "locks " << locks;
        std::free(refused);
    }
    xcb_disconnect(third);
}

} // namespace
} // namespace tovra::platform
