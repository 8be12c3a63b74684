/*
 * Turns each hot key into a pair of X keycode and modifier mask, grabs that pair on the root
 * windows and calls the stored handler when a matching key press arrives. The pair ties the steps
 * together: registerHotKey stores it, ungrab releases by it and nativeEventFilter compares it with
 * the event. Grabs and presses share Qt's own X connection, so the constructor installs the filter
 * before anything can be registered. Without a connection no filter is installed and registrations
 * are refused.
 */
#include "platform/hotkeys/x11_hot_keys.h"

#include "platform/hotkeys/hid_usage.h"

#include <QGuiApplication>
#include <QSet>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
// NumLock is taken to sit on Mod2, its usual place. The grabs add this bit and the filter drops it
// from the event state, so both must agree on it.
constexpr quint16 numLockMask = XCB_MOD_MASK_2;
constexpr quint16 capsLockMask = XCB_MOD_MASK_LOCK;

// There is one root window per X screen, and a key grab covers one root only, so grabbing and
// ungrabbing both walk this list.
QList<xcb_window_t> rootWindows(xcb_connection_t* connection)
{
    QList<xcb_window_t> roots;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        roots << it.data->root;
    return roots;
}

QString describe(const HotKey& hotKey)
{
    return u"hot key %1 (key 0x%2)"_s.arg(hotKey.identifier).arg(hotKey.key, 8, 16, QChar(u'0'));
}

[[noreturn]] void refuse(const HotKey& hotKey, const QString& why)
{
    // Being noreturn lets registerHotKey dereference its optionals straight after the check that
    // calls this.
    throw HotKeyError((describe(hotKey) + u": "_s + why).toStdString());
}
} // namespace

X11HotKeys::X11HotKeys() : connection_(nullptr)
{
    if (isAvailable())
        connection_ = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    if (connection_)
        qGuiApp->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys()
{
    // Once the application object is gone its X connection is gone too, so there is nothing left
    // to release.
    if (!connection_ || !qGuiApp)
        return;
    unregisterAll();
    if (qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11HotKeys::isAvailable()
{
    // Other platforms may answer the X11 interface too (offscreen does, for
    // its GL), without Qt reading X events for them.
    if (!qGuiApp || QGuiApplication::platformName() != u"xcb"_s)
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 && x11->connection();
}

std::optional<quint16> X11HotKeys::modifierMask(const QList<HotKeyModifier>& modifiers)
{
    // Masks are combined with OR, so a repeated modifier changes nothing and an empty list gives
    // 0. Control (4) and alt (8) give 12. A single fn voids the whole set.
    quint16 mask = 0;
    for (const HotKeyModifier modifier : modifiers) {
        switch (modifier) {
        case HotKeyModifier::alt:
            mask |= XCB_MOD_MASK_1;
            break;
        case HotKeyModifier::capsLock:
            mask |= XCB_MOD_MASK_LOCK;
            break;
        case HotKeyModifier::control:
            mask |= XCB_MOD_MASK_CONTROL;
            break;
        case HotKeyModifier::meta:
            mask |= XCB_MOD_MASK_4;
            break;
        case HotKeyModifier::shift:
            mask |= XCB_MOD_MASK_SHIFT;
            break;
        case HotKeyModifier::fn:
            return std::nullopt;
        }
    }
    return mask;
}

QList<quint16> X11HotKeys::lockVariants(quint16 mask)
{
    // X compares the modifier state of a grab exactly, so each lock state needs its own grab. Mask
    // 12 (control and alt) gives 12, 28, 14 and 30; mask 6 (CapsLock and control) already holds
    // the lock bit and gives just 6 and 22.
    QList<quint16> variants{mask, quint16(mask | numLockMask)};
    if (!(mask & capsLockMask))
        variants << quint16(mask | capsLockMask) << quint16(mask | capsLockMask | numLockMask);
    return variants;
}

void X11HotKeys::ungrab(quint8 keycode, quint16 mask)
{
    // Walks the same roots and variants as registerHotKey. Releasing a grab this client does not
    // hold has no effect, so a half-successful registration can be undone here too.
    for (const xcb_window_t root : rootWindows(connection_))
        for (const quint16 variant : lockVariants(mask))
            xcb_ungrab_key(connection_, keycode, root, variant);
    // xcb buffers requests and nothing here waits for a reply, so the flush is what sends them.
    xcb_flush(connection_);
}

void X11HotKeys::unregisterAll()
{
    if (!connection_)
        return;
    // A combination two registrations share is released once.
    QSet<quint32> released;
    // The mask fills the lower 16 bits, so different pairs cannot collide: keycode 38 with mask 12
    // becomes 0x0026000C.
    for (const Registration& r : std::as_const(registrations_))
        if (!released.contains(quint32(r.keycode) << 16 | r.mask)) {
            released.insert(quint32(r.keycode) << 16 | r.mask);
            ungrab(r.keycode, r.mask);
        }
    registrations_.clear();
}

void X11HotKeys::registerHotKey(const HotKey& hotKey, std::function<void()> onKeyDown)
{
    // The checks that need no X request come first, and the registration is appended last, so a
    // refusal leaves the list unchanged.
    if (!connection_)
        refuse(hotKey, u"no X display"_s);
    const auto keycode = x11KeycodeForHidUsage(hotKey.key);
    if (!keycode)
        refuse(hotKey, u"no such key"_s);
    const auto mask = modifierMask(hotKey.modifiers);
    if (!mask)
        refuse(hotKey, u"fn has no X modifier"_s);
    // Grabbed again by us (another binding of the same combination) is fine:
    // X only refuses combinations another client holds.
    bool ours = false;
    // A second binding of the same pair skips the grab but still gets its own entry, so one press
    // runs both handlers.
    for (const Registration& r : std::as_const(registrations_))
        ours = ours || (r.keycode == *keycode && r.mask == *mask);

    if (!ours) {
        QList<xcb_void_cookie_t> cookies;
        for (const xcb_window_t root : rootWindows(connection_))
            for (const quint16 variant : lockVariants(*mask))
                cookies << xcb_grab_key_checked(connection_, 1, root, variant, *keycode, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC);
        bool taken = false;
        // The loop goes on after a failure, because each checked request needs its error
        // collected. A null error means success; any other is heap memory that must be freed with
        // free.
        for (const xcb_void_cookie_t cookie : cookies) {
            std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(connection_, cookie),
                                                                             &std::free);
            taken = taken || error != nullptr;
        }
        if (taken) {
            // The variants that did succeed are ours now: give them back.
            ungrab(*keycode, *mask);
            refuse(hotKey, u"the combination is held by another application"_s);
        }
    }
    registrations_.append({hotKey, *keycode, *mask, std::move(onKeyDown)});
}

bool X11HotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || registrations_.isEmpty())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events another client sent; it is masked off before the type is compared.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Buttons and locks are not part of a combination (unless CapsLock is).
    const quint16 state =
        press->state
        & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    QList<std::function<void()>> handlers;
    for (const Registration& r : std::as_const(registrations_)) {
        // With CapsLock on, control and alt arrive as 14; a mask of 12 has no lock bit, so that
        // bit is dropped and the press matches. A mask with the lock bit is compared with the full
        // state and needs CapsLock on.
        const quint16 relevant = (r.mask & capsLockMask) ? state : quint16(state & ~capsLockMask);
        if (r.keycode == press->detail && r.mask == relevant)
            handlers << r.onKeyDown;
    }
    // Copies: a handler may change the registrations.
    for (const auto& handler : handlers) {
        try {
            handler();
        } catch (const std::exception& e) {
            // Nothing may leave into the event loop.
            qWarning("hot key: the action failed: %s", e.what());
        }
    }
    // True keeps the press from Qt's own handling; a press without a match passes on.
    return !handlers.isEmpty();
}

namespace {
class NoHotKeys final : public HotKeyFacility {
public:
    void unregisterAll() override {}
    void registerHotKey(const HotKey& hotKey, std::function<void()>) override
    {
        refuse(hotKey, u"global hot keys need an X11 display"_s);
    }
};
} // namespace

// The choice is made once, on the first call. A call before the application object exists would
// settle on the refusing facility for the whole process.
HotKeyFacility& hotKeyFacility()
{
    // Never destroyed: at exit Qt's X connection is gone before statics are,
    // and the X server drops a client's grabs when it disconnects.
    static HotKeyFacility* facility =
        X11HotKeys::isAvailable() ? static_cast<HotKeyFacility*>(new X11HotKeys()) : new NoHotKeys();
    return *facility;
}

} // namespace tovra::platform
