#pragma once
// The helper service's four maintenance actions, one at a time for the whole
// run: two elevated lines that delete and create the service at once could
// leave it uninstalled. The guard and the running action live on the page
// context, not on the pane, so a user who leaves the pane and comes back
// finds the action still running, cannot start a second one beside it, and
// sees its result when it ends.
#include "pages/tovra/settings/page/settings_platform.h"

#include <QObject>
#include <QString>

#include <memory>

namespace tovra::pages::settings {

class HelperServiceMaintenance : public QObject {
    Q_OBJECT

public:
    explicit HelperServiceMaintenance(QObject* parent = nullptr);

    // The one of the page context `object` belongs to, made there on first
    // use; null outside any context (a backend made on its own).
    static HelperServiceMaintenance* of(const QObject* object);

    bool running() const { return running_ >= 0; }
    // The running action as its number (0 start .. 3 stop), or -1.
    int runningAction() const { return running_; }

    // Runs `action` with its three messages through `platform`, which it
    // keeps until the action ends: false (and nothing happens) while another
    // action runs or without a service control.
    bool start(std::shared_ptr<SettingsPlatform> platform, HelperServiceAction action, const QString& runningText,
               const QString& success, const QString& failure);

Q_SIGNALS:
    void runningChanged();
    // An action ended and its result message was shown.
    void finished(bool ok);

private:
    QCoro::Task<void> run(std::shared_ptr<SettingsPlatform> platform, HelperServiceAction action, QString success,
                          QString failure);
    void setRunning(int action);

    int running_ = -1;
};

} // namespace tovra::pages::settings
