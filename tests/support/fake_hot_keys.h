#pragma once
// A hot-key facility for tests: records what is registered, refuses what it
// is told to (or what no platform could register), and presses combinations.
#include "platform/hotkeys/hot_key_facility.h"

#include <QSet>

namespace tovra::test {

class FakeHotKeys final : public platform::HotKeyFacility {
public:
    void unregisterAll() override
    {
        ++unregisterCalls;
        registered.clear();
        handlers.clear();
    }
    void registerHotKey(const platform::HotKey& hotKey, std::function<void()> onKeyDown) override
    {
        if (hotKey.modifiers.contains(platform::HotKeyModifier::fn) || refusedKeys.contains(hotKey.key))
            throw platform::HotKeyError("hot key " + hotKey.identifier.toStdString() + ": refused (test)");
        registered.append(hotKey);
        handlers.append(std::move(onKeyDown));
    }
    // Runs the handlers of every registration of the key with exactly these
    // modifiers (in any order); gives how many ran.
    int press(quint32 key, const QList<platform::HotKeyModifier>& modifiers)
    {
        const QSet<platform::HotKeyModifier> wanted(modifiers.begin(), modifiers.end());
        int ran = 0;
        const auto keys = registered;
        const auto calls = handlers;
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i].key == key
                && QSet<platform::HotKeyModifier>(keys[i].modifiers.begin(), keys[i].modifiers.end()) == wanted) {
                calls[i]();
                ++ran;
            }
        return ran;
    }

    QList<platform::HotKey> registered;
    QList<std::function<void()>> handlers;
    QSet<quint32> refusedKeys;
    int unregisterCalls = 0;
};

} // namespace tovra::test
