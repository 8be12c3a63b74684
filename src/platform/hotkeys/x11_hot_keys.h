#pragma once
// Hot keys on X11: each combination is grabbed on the root windows (with and
// without CapsLock and NumLock, so that the locks do not stop it), and the
// presses arrive through a native event filter on Qt's own X connection.
// Modifiers map to the X masks shift, lock (capsLock), control, mod1 (alt)
// and mod4 (meta); fn has no X modifier, so a binding with it is refused.
#include "platform/hotkeys/hot_key_facility.h"

#include <QAbstractNativeEventFilter>

#include <optional>

struct xcb_connection_t;

namespace tovra::platform {

class X11HotKeys final : public HotKeyFacility, public QAbstractNativeEventFilter {
public:
    // Works on the application's X connection; installs its event filter.
    // Needs a QGuiApplication on the "xcb" platform (see isAvailable).
    X11HotKeys();
    ~X11HotKeys() override;

    static bool isAvailable();
    // The X modifier mask of the set; nothing when one has no X modifier.
    static std::optional<quint16> modifierMask(const QList<HotKeyModifier>& modifiers);

    void unregisterAll() override;
    void registerHotKey(const HotKey& hotKey, std::function<void()> onKeyDown) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Registration {
        HotKey hotKey;
        quint8 keycode;
        quint16 mask;
        std::function<void()> onKeyDown;
    };
    // The lock masks the combination is grabbed with besides its own.
    static QList<quint16> lockVariants(quint16 mask);
    void ungrab(quint8 keycode, quint16 mask);

    xcb_connection_t* connection_;
    QList<Registration> registrations_;
};

} // namespace tovra::platform
