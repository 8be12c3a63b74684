/*
 * Builds the tray icon and its menu from a tray state and connects clicks to the client's actions.
 * An update turns the state into plain entries first, then replaces the widget actions with new
 * ones made from them. A click runs its entry and then the after-entry callback, while changed
 * states come back through the manager's listener as a request for another update. The manager
 * also registers the tray with the desktop objects and withdraws it at the end.
 */
#include "managers/system_tray.h"

#include "actions/common_action.h"
#include "actions/detached_task.h"
#include "actions/setup_action.h"
#include "actions/system_action.h"
#include "common/print.h"
#include "managers/failure_log.h"
#include "l10n/current_app_localizations.h"
#include "platform/desktop/desktop_objects.h"
#include "platform/desktop/window.h"
#include "providers/derived_cells.h"
#include "providers/desktop_cells.h"
#include "providers/global_state.h"
#include "providers/state_container.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// The application's icon (the run sets it from the assets), or a plain round
// mark for a tray made without a run.
QIcon trayIcon()
{
    QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        return icon;
    QPixmap mark(32, 32);
    // A new pixmap's content is undefined, so the corners outside the circle have to be cleared.
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2f, 0x6f, 0xeb));
    painter.setPen(Qt::NoPen);
    // 2 + 28 + 2 = 32: a margin of two pixels on every side.
    painter.drawEllipse(2, 2, 28, 28);
    // Painting must end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(mark);
}

} // namespace

std::unique_ptr<SystemTray> SystemTray::create(StateContainer& cells, std::function<void()> afterEntry)
{
    // The cast gives null both without an application and with one that has no widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // The constructor is private, so make_unique cannot be used here.
    return std::unique_ptr<SystemTray>(new SystemTray(cells, std::move(afterEntry)));
}

SystemTray::SystemTray(StateContainer& cells, std::function<void()> afterEntry)
    : cells_(cells), afterEntry_(std::move(afterEntry)), icon_(std::make_unique<QSystemTrayIcon>()),
      menu_(std::make_unique<QMenu>())
{
    // The icon does not take ownership of the menu; the tray holds both.
    icon_->setContextMenu(menu_.get());
    // The context menu pops up on a right click by itself; a left click
    // brings the window back.
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            showWindow();
    });
}

// Defined here because the owned menu and icon are only forward-declared in the header.
SystemTray::~SystemTray() = default;

void SystemTray::showWindow()
{
    platform::Window* window = cells_.read(desktopObjectsProvider())->window();
    if (!window)
        return;
    runDetached(window->show(), u"tray: show window"_s);
}

// A stopped state gives 10 entries, separators included, and a running one 13. Nothing is changed
// on the widgets here.
QList<TrayMenuEntry> SystemTray::entries(const TrayState& state)
{
    using Type = TrayMenuEntry::Type;
    StateContainer* cells = &cells_;
    const AppLocalizations& texts = currentAppLocalizations();
    QList<TrayMenuEntry> menu;
    menu.append({Type::normal, u"打开主窗口"_s, false, [this] { showWindow(); }});
    // The mark stays off in both states; the label alone tells whether a click connects or
    // disconnects.
    menu.append({Type::checkbox, state.isStart ? u"断开连接"_s : u"连接"_s, false,
                 [cells] { cells->notifier(commonActionProvider()).updateStart(); }});
    menu.append({Type::separator, {}, false, {}});
    const std::pair<Mode, QString> modes[] = {
        {Mode::rule, u"智能分流"_s}, {Mode::global, u"全局代理"_s}, {Mode::direct, u"直连模式"_s}};
    // A mark is set only where the mode equals the state's, so at most one of the three is marked.
    for (const auto& [mode, label] : modes)
        menu.append({Type::checkbox, label, state.mode == mode,
                     [cells, mode] { cells->notifier(setupActionProvider()).changeMode(mode); }});
    menu.append({Type::separator, {}, false, {}});
    // The block brings its own closing separator, so leaving it out does not put two separators
    // side by side.
    if (state.isStart) {
        menu.append({Type::checkbox, texts.tun(), state.tunEnable,
                     [cells] { cells->notifier(systemActionProvider()).updateTun(); }});
        menu.append({Type::checkbox, texts.systemProxy(), state.systemProxy,
                     [cells] { cells->notifier(systemActionProvider()).updateSystemProxy(); }});
        menu.append({Type::separator, {}, false, {}});
    }
    menu.append({Type::checkbox, u"开机自启动"_s, state.autoLaunch,
                 [cells] { cells->notifier(systemActionProvider()).updateAutoLaunch(); }});
    menu.append({Type::separator, {}, false, {}});
    menu.append({Type::normal, u"退出 tovra"_s, false,
                 [cells] { runDetached(cells->notifier(systemActionProvider()).handleExit(), u"tray: exit"_s); }});
    return menu;
}

// The callback shares the try block with the action: when the action throws, the callback is
// skipped, and a failure of either is logged under the entry's label.
void SystemTray::runEntry(const TrayMenuEntry& entry)
{
    try {
        if (entry.action)
            entry.action();
        if (afterEntry_)
            afterEntry_();
    } catch (...) {
        logFailed(u"tray entry \""_s + entry.label + u"\""_s, std::current_exception());
    }
}

void SystemTray::clearMenu()
{
    // An entry's action may rebuild the menu while its own QAction is still
    // delivering the click: the old actions go once the event is done.
    for (QAction* action : menu_->actions()) {
        // Taken out at once, so old entries never stand beside the new ones although their
        // deletion waits.
        menu_->removeAction(action);
        action->deleteLater();
    }
}

QCoro::Task<void> SystemTray::update(std::any trayState)
{
    // The pointer form of any_cast gives null for another type instead of throwing; such a value
    // leaves the tray as it is.
    const auto* state = std::any_cast<TrayState>(&trayState);
    if (!state)
        co_return;
    // Built before the old menu is cleared, so a failure while building leaves that menu in place.
    const QList<TrayMenuEntry> built = entries(*state);
    icon_->setIcon(trayIcon());
    icon_->setToolTip(u"tovra"_s);
    clearMenu();
    for (const TrayMenuEntry& entry : built) {
        if (entry.type == TrayMenuEntry::Type::separator) {
            menu_->addSeparator()->setEnabled(false);
            continue;
        }
        QAction* action = menu_->addAction(entry.label);
        action->setCheckable(entry.type == TrayMenuEntry::Type::checkbox);
        action->setChecked(entry.checked);
        // Only a user's click emits triggered; setChecked does not, so putting the mark back
        // cannot run the entry again. The entry is captured by value because the list ends with
        // this update.
        connect(action, &QAction::triggered, this, [this, action, entry] {
            // The marks follow the state: the rebuilt menu sets them, so a
            // click must not flip one on its own.
            action->setChecked(entry.checked);
            runEntry(entry);
        });
    }
    // Covers the first update as well as one after destroy, which only hides the icon.
    if (!icon_->isVisible())
        icon_->show();
    co_return;
}

// Hides the icon and empties the menu but keeps both objects, so a later update can fill and show
// them again.
QCoro::Task<void> SystemTray::destroy()
{
    icon_->hide();
    clearMenu();
    co_return;
}

TrayManager::TrayManager(StateContainer& cells, std::function<void()> afterEntry, QObject* parent)
    : QObject(parent), cells_(cells), tray_(SystemTray::create(cells, std::move(afterEntry)))
{
    if (!tray_) {
        commonPrint().log(u"tray: no widget application, the client runs without a tray icon"_s, LogLevel::warning);
        return;
    }
    cells_.read(desktopObjectsProvider())->setTray(tray_.get());
    cells_.listen(trayStateProvider(), this, [this](const TrayState& previous, const TrayState& next) {
        if (previous == next)
            return;
        // Keeps a failing update from throwing into the state change that called the listener.
        try {
            cells_.notifier(systemActionProvider()).updateTray();
        } catch (...) {
            logFailed(u"tray update"_s, std::current_exception());
        }
    });
}

// Withdraws the tray before its owner deletes it, and only while it is still the registered one,
// so another tray set since then stays.
TrayManager::~TrayManager()
{
    if (tray_ && cells_.read(desktopObjectsProvider())->tray() == tray_.get())
        cells_.read(desktopObjectsProvider())->setTray(nullptr);
}

} // namespace tovra
