// The hot keys follow the hot-key setting and run their actions.
#include "desktop_fixture.h"

#include "managers/hot_key_manager.h"
#include "providers/settings_cells.h"
#include "support/fake_hot_keys.h"

using namespace Qt::StringLiterals;

namespace tovra::test {
namespace {

using platform::HotKeyModifier;

// A binding holds its key as an optional qint64 and a registered hot key holds a quint32, hence
// the casts in the cases. These values fit both.
constexpr qint64 keyK = 0x0007000E;
constexpr qint64 keyM = 0x00070010;
constexpr qint64 keyV = 0x00070019;

// An empty key or an empty modifier list is allowed here, so a case can build bindings that must
// not be registered.
HotKeyAction binding(HotAction action, std::optional<qint64> key, std::initializer_list<KeyboardModifier> modifiers)
{
    HotKeyAction b;
    b.action = action;
    b.key = key;
    for (KeyboardModifier m : modifiers)
        b.modifiers.insert(m);
    return b;
}

class HotKeyManagerTest : public DesktopFixture {
protected:
    // The bindings are in the configuration and the window is in place before the manager is
    // built, because it registers its hot keys on construction. Cases can therefore check
    // keys.registered right after start().
    void start(QList<HotKeyAction> bindings)
    {
        Config config;
        config.hotKeyActions = std::move(bindings);
        make(config);
        objects.setWindow(&window);
        manager = std::make_unique<HotKeyManager>(*cells, keys);
    }
    void TearDown() override
    {
        // The manager refers to the cells, which the base class destroys, so it has to go first.
        manager.reset();
        DesktopFixture::TearDown();
    }
    QStringList identifiers() const
    {
        QStringList out;
        for (const auto& hotKey : keys.registered)
            out.append(hotKey.identifier);
        return out;
    }

    // Declared before the manager, so the facility and the window are destroyed after it. The
    // journal the window points to lives in the base class and outlasts them all.
    FakeHotKeys keys;
    FakeWindow window{&journal};
    std::unique_ptr<HotKeyManager> manager;
};

TEST_F(HotKeyManagerTest, RegistersOnlyBindingsWithAKeyAndAModifier)
{
    start({binding(HotAction::mode, keyM, {KeyboardModifier::control, KeyboardModifier::alt}),
           binding(HotAction::start, keyK, {}), binding(HotAction::view, std::nullopt, {KeyboardModifier::alt})});
    // Of the three bindings, one lacks a modifier and one lacks a key, which leaves only the mode
    // binding. ASSERT guards the index used below.
    ASSERT_EQ(keys.registered.size(), 1);
    EXPECT_EQ(keys.registered[0].key, quint32(keyM));
    EXPECT_EQ(keys.registered[0].modifiers, (QList<HotKeyModifier>{HotKeyModifier::control, HotKeyModifier::alt}));
    EXPECT_EQ(keys.press(quint32(keyK), {}), 0) << "the key alone does nothing";
}

TEST_F(HotKeyManagerTest, OneChangedBindingReRegistersAllUnderNewIds)
{
    start({binding(HotAction::mode, keyM, {KeyboardModifier::control}),
           binding(HotAction::view, keyV, {KeyboardModifier::meta})});
    const QStringList before = identifiers();
    ASSERT_EQ(before.size(), 2);
    EXPECT_NE(before[0], before[1]);
    // Building the manager may already have cleared the facility, so the cases count from here and
    // not from zero.
    const int unregisters = keys.unregisterCalls;

    cells->update(hotKeyActionsProvider(), [](QList<HotKeyAction> list) {
        // Only the second binding changes, yet the checks below expect both to come back with ids
        // that were not in use before.
        list[1].modifiers.insert(KeyboardModifier::shift);
        return list;
    });
    EXPECT_EQ(keys.unregisterCalls, unregisters + 1);
    ASSERT_EQ(keys.registered.size(), 2);
    for (const QString& id : identifiers())
        EXPECT_FALSE(before.contains(id)) << id.toStdString();
    EXPECT_EQ(keys.press(quint32(keyV), {HotKeyModifier::meta, HotKeyModifier::shift}), 1);

    // The same list again: nothing is registered anew.
    cells->update(hotKeyActionsProvider(), [](QList<HotKeyAction> list) { return list; });
    EXPECT_EQ(keys.unregisterCalls, unregisters + 1);
}

TEST_F(HotKeyManagerTest, ModeThriceFromRuleCycles)
{
    start({binding(HotAction::mode, keyM, {KeyboardModifier::control})});
    ASSERT_EQ(cells->read(patchClashConfigProvider()).mode, Mode::rule);
    QList<Mode> seen;
    for (int i = 0; i < 3; ++i) {
        // The mode is read right after the press, so the handler has to change it before press()
        // returns.
        EXPECT_EQ(keys.press(quint32(keyM), {HotKeyModifier::control}), 1);
        seen.append(cells->read(patchClashConfigProvider()).mode);
    }
    EXPECT_EQ(seen, (QList<Mode>{Mode::global, Mode::direct, Mode::rule}));
}

TEST_F(HotKeyManagerTest, ActionsReachTheirSwitches)
{
    start({binding(HotAction::view, keyV, {KeyboardModifier::alt}),
           binding(HotAction::proxy, 0x00070013, {KeyboardModifier::alt}),
           binding(HotAction::tun, 0x00070017, {KeyboardModifier::alt})});
    // Each switch is compared with its own earlier value, so the case does not depend on the
    // defaults.
    const bool systemProxy = cells->read(networkSettingProvider()).systemProxy;
    keys.press(0x00070013, {HotKeyModifier::alt});
    EXPECT_NE(cells->read(networkSettingProvider()).systemProxy, systemProxy);
    const bool tun = cells->read(patchClashConfigProvider()).tun.enable;
    keys.press(0x00070017, {HotKeyModifier::alt});
    EXPECT_NE(cells->read(patchClashConfigProvider()).tun.enable, tun);

    keys.press(quint32(keyV), {HotKeyModifier::alt});
    // Unlike the two switches above, the window may follow after a while, so the event loop is
    // turned until it does. The first press hides it and the second shows it again.
    ASSERT_TRUE(waitFor([this] { return !window.visible; }));
    keys.press(quint32(keyV), {HotKeyModifier::alt});
    ASSERT_TRUE(waitFor([this] { return window.visible; }));
}

TEST_F(HotKeyManagerTest, RefusedBindingIsLoggedAndTheOthersWork)
{
    // Set before start(), since registration happens while the manager is being built.
    keys.refusedKeys.insert(quint32(keyK));
    start({binding(HotAction::start, keyK, {KeyboardModifier::control}),
           binding(HotAction::view, keyV, {KeyboardModifier::fn}),
           binding(HotAction::mode, keyM, {KeyboardModifier::control})});
    ASSERT_EQ(keys.registered.size(), 1);
    EXPECT_EQ(keys.registered[0].key, quint32(keyM));
    // One line is for the key the facility refuses. The other is for the binding whose only
    // modifier is fn, which also stays unregistered although its key is not among the refused
    // ones.
    EXPECT_EQ(logged(u"register hot key"_s).size(), 2);
    EXPECT_EQ(keys.press(quint32(keyM), {HotKeyModifier::control}), 1);
}

TEST_F(HotKeyManagerTest, ChangeFromAHandlerEndsOnTheLastSetting)
{
    start({binding(HotAction::mode, keyM, {KeyboardModifier::control})});
    // A handler that changes the setting twice while the update runs.
    class Reentrant final : public platform::HotKeyFacility {
    public:
        explicit Reentrant(FakeHotKeys& inner) : inner_(inner) {}
        void unregisterAll() override { inner_.unregisterAll(); }
        void registerHotKey(const platform::HotKey& hotKey, std::function<void()> onKeyDown) override
        {
            // The inner facility registers first and the hook runs afterwards, so the setting
            // changes while the manager is still in the middle of its update.
            inner_.registerHotKey(hotKey, std::move(onKeyDown));
            // The exchange empties onRegister before calling it. Registrations caused by the
            // hook's own changes then find it empty, and the hook runs once instead of calling
            // itself again.
            if (onRegister)
                std::exchange(onRegister, {})();
        }
        std::function<void()> onRegister;

    private:
        FakeHotKeys& inner_;
    };
    Reentrant facility(keys);
    // The hook is still empty here, so the registration done on construction does not set it off.
    manager = std::make_unique<HotKeyManager>(*cells, facility);
    facility.onRegister = [this] {
        cells->set(hotKeyActionsProvider(),
                   QList<HotKeyAction>{binding(HotAction::view, keyV, {KeyboardModifier::alt})});
        cells->set(hotKeyActionsProvider(),
                   QList<HotKeyAction>{binding(HotAction::tun, keyK, {KeyboardModifier::alt})});
    };
    // Registering keyM fires the hook, which sets a list with keyV and then one with keyK. Only
    // keyK, the last, may remain registered; a leftover keyM or keyV would come from an outer
    // update finishing after the newer one.
    cells->set(hotKeyActionsProvider(), QList<HotKeyAction>{binding(HotAction::start, keyM, {KeyboardModifier::alt})});
    ASSERT_EQ(keys.registered.size(), 1);
    EXPECT_EQ(keys.registered[0].key, quint32(keyK));
    // The facility is local to this test while the manager is a member, so the manager must go
    // before the facility leaves scope.
    manager.reset();
}

} // namespace
} // namespace tovra::test
