#pragma once
// Starting, restarting and initialising the core, and the text of a failed
// core start that the shell shows.

#include "actions/action_cell.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra {

class CoreController;
class System;

// The text of the last failed core start, or none; listeners hear only of
// changes, so the same text twice in a row notifies once.
class CoreStartFailureNotifier : public QObject {
    Q_OBJECT
public:
    const std::optional<QString>& value() const { return value_; }
    void setValue(std::optional<QString> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<QString> value_;
};

CoreStartFailureNotifier& windowsCoreStartFailureNotifier();

// The helper service answered its ping within 2 s; false on any failure.
QCoro::Task<bool> isWindowsHelperServiceRunning(System& system);

class CoreAction : public ActionNotifier {
public:
    // Starts the core (through the helper service when it answers, else as
    // the client's child) and waits for its pipe; never less than 300 ms.
    // A failure is published in windowsCoreStartFailureNotifier.
    QCoro::Task<bool> connectCore();
    // restartCore only when the pipe is not connected; true when it ran.
    QCoro::Task<bool> tryStartCore(bool force = false);
    // Shuts the core down, connects again, initialises it, then starts the
    // proxy (forced, or when it was started) or applies the profile. No
    // configuration reaches the new core before its initialisation ended.
    QCoro::Task<void> restartCore(bool force = false);
    // "initClash" for a connected core that is not initialised yet; the
    // groups of one that is.
    QCoro::Task<void> initCore();

private:
    CoreController& core();
    void showCoreStartFailure(const QString& text);
};

const CellDef<CoreAction>& coreActionProvider();

} // namespace tovra
