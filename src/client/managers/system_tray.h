#pragma once
// The client's notification-area icon: a QSystemTrayIcon whose context menu
// is built from the tray state. A left click shows the window; a menu entry
// runs its action. Only an application with widgets (QApplication) can have
// one: `create` gives none otherwise, and the tray is then absent.
//
// `TrayManager` owns the icon for the run, registers it as the desktop's
// tray and hands every changed tray state to it.

#ifndef Q_MOC_RUN
#include "models/state_snapshots.h"
#include "platform/desktop/tray.h"
#endif

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace tovra {

class StateContainer;
class CellSubscription;

// One entry of the tray menu, before it becomes a widget action.
struct TrayMenuEntry {
    enum class Type { normal, checkbox, separator };
    Type type = Type::normal;
    QString label;
    bool checked = false;
    std::function<void()> action;
};

class SystemTray final : public QObject, public platform::Tray {
    Q_OBJECT
public:
    // None without a QApplication. `afterEntry` runs after each menu entry's
    // action (the window draws the change); `cells` must outlive the tray.
    static std::unique_ptr<SystemTray> create(StateContainer& cells, std::function<void()> afterEntry = {});
    ~SystemTray() override;

    QCoro::Task<void> update(std::any trayState) override;
    QCoro::Task<void> destroy() override;

    // The menu's entries for a state, in order, labelled in the current
    // language.
    QList<TrayMenuEntry> entries(const TrayState& state);

    QSystemTrayIcon* icon() const { return icon_.get(); }
    QMenu* menu() const { return menu_.get(); }

private:
    SystemTray(StateContainer& cells, std::function<void()> afterEntry);
    void showWindow();
    // Runs one entry's action; a failure is logged, never thrown into the
    // event loop.
    void runEntry(const TrayMenuEntry& entry);
    void clearMenu();

    StateContainer& cells_;
    std::function<void()> afterEntry_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
};

// Keeps the tray in step with the tray state for the run: registers the
// tray (when there can be one) as the desktop's tray and calls
// SystemAction.updateTray on every changed state (not at creation: the
// first-frame start-up makes the first update).
class TrayManager final : public QObject {
    Q_OBJECT
public:
    TrayManager(StateContainer& cells, std::function<void()> afterEntry = {}, QObject* parent = nullptr);
    ~TrayManager() override;

    SystemTray* tray() const { return tray_.get(); }

private:
    StateContainer& cells_;
    std::unique_ptr<SystemTray> tray_;
};

} // namespace tovra
