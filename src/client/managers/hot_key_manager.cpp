/*
 * Keeps the system-wide hot keys equal to the list in the settings cell. Every change drops all
 * registrations and registers the whole list anew, so no difference between old and new has to be
 * worked out. Updates are serialised by updating_ and pending_, and a pressed key comes back
 * through handle, which calls the matching action. Failures are logged and do not leave apply or
 * handle as exceptions from the facility or the actions.
 */
#include "managers/hot_key_manager.h"

#include "actions/common_action.h"
#include "actions/detached_task.h"
#include "actions/system_action.h"
#include "common/enum_meta.h"
#include "common/print.h"
#include "managers/failure_log.h"
#include "platform/hotkeys/hot_key_facility.h"
#include "providers/global_state.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"

#include <QPointer>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

platform::HotKeyModifier platformModifier(KeyboardModifier modifier)
{
    switch (modifier) {
    case KeyboardModifier::alt:
        return platform::HotKeyModifier::alt;
    case KeyboardModifier::capsLock:
        return platform::HotKeyModifier::capsLock;
    case KeyboardModifier::control:
        return platform::HotKeyModifier::control;
    case KeyboardModifier::fn:
        return platform::HotKeyModifier::fn;
    case KeyboardModifier::meta:
        return platform::HotKeyModifier::meta;
    case KeyboardModifier::shift:
        return platform::HotKeyModifier::shift;
    }
    // Reached only for a value outside the enumeration; leaving out a default lets a compiler warn
    // about an enumerator without a case.
    return platform::HotKeyModifier::fn;
}

} // namespace

HotKeyManager::HotKeyManager(StateContainer& cells, platform::HotKeyFacility& facility, QObject* parent)
    : QObject(parent), cells_(cells), facility_(facility)
{
    bool first = true;
    cells_.listen(
        hotKeyActionsProvider(), this,
        [this, first](const QList<HotKeyAction>& previous, const QList<HotKeyAction>& next) mutable {
            // The flag lets the initial call through even when both lists are equal; without it
            // the stored hot keys would not be registered at start. The lambda is mutable because
            // it changes its own copy of the flag.
            if (!first && previous == next)
                return;
            first = false;
            schedule(next);
        },
        true);
}

void HotKeyManager::schedule(QList<HotKeyAction> actions)
{
    // A change made while an update runs (from a handler the facility calls
    // back) waits for it; only the last one waiting is applied.
    pending_ = std::move(actions);
    // If B and then C arrive while A is being applied, both calls return here, C has replaced B in
    // pending_, and the running loop applies C next.
    if (updating_)
        return;
    updating_ = true;
    while (pending_) {
        const QList<HotKeyAction> next = std::move(*pending_);
        // Moving the list out leaves the optional engaged, so without this reset the loop would
        // not end.
        pending_.reset();
        apply(next);
    }
    updating_ = false;
}

void HotKeyManager::apply(const QList<HotKeyAction>& actions)
{
    try {
        facility_.unregisterAll();
    } catch (...) {
        logFailed(u"unregister hot keys"_s, std::current_exception());
        // Old registrations may still be held at this point, so the new list is not added on top
        // of them.
        return;
    }
    for (const HotKeyAction& binding : actions) {
        // A binding without a key or without modifiers is not registered. Its former registration
        // went with unregisterAll, so clearing a binding also switches it off.
        if (!binding.key || binding.modifiers.isEmpty())
            continue;
        platform::HotKey hotKey;
        // A fresh identifier for each registration keeps two bindings apart even when they use the
        // same keys.
        hotKey.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
        hotKey.key = static_cast<quint32>(*binding.key);
        for (KeyboardModifier modifier : binding.modifiers)
            hotKey.modifiers.append(platformModifier(modifier));
        const HotAction action = binding.action;
        QPointer<HotKeyManager> self(this);
        try {
            // The handler holds the action by value and the manager weakly, so it stays valid
            // after this loop and does nothing once the manager is gone.
            facility_.registerHotKey(hotKey, [self, action] {
                if (self)
                    self->handle(action);
            });
        } catch (...) {
            // One refused combination is logged, and the loop goes on with the remaining bindings.
            logFailed(u"register hot key "_s + enumDiagnostic(action), std::current_exception());
        }
    }
}

void HotKeyManager::handle(HotAction action)
{
    try {
        switch (action) {
        case HotAction::start:
            cells_.notifier(commonActionProvider()).updateStart();
            break;
        case HotAction::view:
            // This action is a coroutine, so it runs detached under its own title; the other
            // actions are plain calls whose exceptions reach the catch below.
            runDetached(cells_.notifier(systemActionProvider()).updateVisible(), u"hot key view"_s);
            break;
        case HotAction::mode:
            cells_.notifier(commonActionProvider()).updateMode();
            break;
        case HotAction::proxy:
            cells_.notifier(systemActionProvider()).updateSystemProxy();
            break;
        case HotAction::tun:
            cells_.notifier(systemActionProvider()).updateTun();
            break;
        }
    } catch (...) {
        logFailed(u"hot key "_s + enumDiagnostic(action), std::current_exception());
    }
}

} // namespace tovra
