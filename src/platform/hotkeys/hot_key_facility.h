#pragma once
// System-wide hot keys: a physical key with modifiers, registered under an
// identifier, that reaches the client while another application has the
// focus. The key is a USB HID usage with its page in the upper 16 bits (the
// keyboard page is 7: A is 0x00070004), so a binding names the same physical
// key whatever the keyboard layout.
#include "common/traced_error.h"

#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>

namespace tovra::platform {

enum class HotKeyModifier { alt, capsLock, control, fn, meta, shift };

struct HotKey {
    QString identifier;
    quint32 key = 0;
    QList<HotKeyModifier> modifiers;

    bool operator==(const HotKey&) const = default;
};

// A registration the platform refused; the text says which and why.
class HotKeyError : public std::runtime_error, public TracedError {
public:
    using std::runtime_error::runtime_error;
};

class HotKeyFacility {
public:
    virtual ~HotKeyFacility() = default;

    // Drops every hot key this process registered.
    virtual void unregisterAll() = 0;
    // `onKeyDown` runs on the UI thread for each press of the combination.
    // Throws a HotKeyError when the key is unknown, a modifier does not exist
    // on this platform (fn never reaches an application), or another
    // application holds the combination; nothing of it stays registered then.
    virtual void registerHotKey(const HotKey& hotKey, std::function<void()> onKeyDown) = 0;
};

// The process's facility: X11 where the application runs on an X display,
// else one that refuses every registration. Made on first use, after the
// application object.
HotKeyFacility& hotKeyFacility();

} // namespace tovra::platform
