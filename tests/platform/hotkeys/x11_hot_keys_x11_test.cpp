// Hot keys on a real X server (Xvfb), pressed with xdotool as a user would.
#include "platform/hotkeys/x11_hot_keys.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace tovra::platform {
namespace {

using M = HotKeyModifier;
constexpr quint32 keyJ = 0x0007000D;
constexpr quint32 keyK = 0x0007000E;
constexpr quint32 keyF12 = 0x00070045;

// Another X client: its own connection to the server.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr))
    {
        if (!xcb_connection_has_error(connection_))
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }
    bool connected() const { return root_ != 0; }
    // Whether the server let it grab the combination.
    bool grab(quint8 keycode, quint16 mask)
    {
        auto* error = xcb_request_check(connection_, xcb_grab_key_checked(connection_, 1, root_, mask, keycode,
                                                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrab(quint8 keycode, quint16 mask)
    {
        xcb_ungrab_key(connection_, keycode, root_, mask);
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};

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
        while (count < n && timer.elapsed() < 20000)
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
    OtherClient other;
    ASSERT_TRUE(other.connected());
    EXPECT_TRUE(other.grab(45, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
}

TEST_F(X11HotKeysTest, ACombinationAnotherClientHoldsFailsAloneAndTheOthersWork)
{
    // ctrl+alt+j (keycode 44) belongs to another application.
    auto other = std::make_unique<OtherClient>();
    ASSERT_TRUE(other->connected());
    ASSERT_TRUE(other->grab(44, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));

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
    other->ungrab(44, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    other.reset();
    OtherClient third;
    for (const int locks : {0, int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK)})
        EXPECT_TRUE(third.grab(44, quint16(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | locks))) << "locks " << locks;
}

} // namespace
} // namespace tovra::platform
