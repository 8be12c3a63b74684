#pragma once
// The settings page's backend: the stored theme, language, autostart, DNS
// override, LAN switch and mixed port as the page shows them, the pane shown,
// and the page's requests. It reads the settings once the page's first frame
// is up (start) and follows them while it lives, so a change made elsewhere
// (the home page's TUN switch writes the patch settings) shows at once.
//
//   SettingsPageModel { id: settings }
//   Switch { checked: settings.overrideDns; onToggled: settings.toggleDnsOverride() }
//
// Routing changes are re-applied to the core through the platform's
// debounced apply: a burst of changes reaches the core once.
#include "pages/tovra/brand/shell_texts.h"
#include "pages/tovra/settings/page/settings_platform.h"

#include "models/patch_clash_config.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace tovra::pages::settings {

class SettingsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // "main", "language", "appearance", "rules" or "diagnostics".
    Q_PROPERTY(QString pane READ pane NOTIFY paneChanged)
    // 0 system, 1 light, 2 dark.
    Q_PROPERTY(int themeMode READ themeMode NOTIFY themeModeChanged)
    // 0 Simplified Chinese, 1 Traditional Chinese, 2 English, -1 none of
    // them (another stored locale marks no row; the label then reads as row 0).
    Q_PROPERTY(int languageRow READ languageRow NOTIFY languageRowChanged)
    Q_PROPERTY(bool autoLaunch READ autoLaunch NOTIFY autoLaunchChanged)
    Q_PROPERTY(bool autoLaunchBusy READ autoLaunchBusy NOTIFY autoLaunchBusyChanged)
    Q_PROPERTY(bool overrideDns READ overrideDns NOTIFY overrideDnsChanged)
    Q_PROPERTY(bool allowLan READ allowLan NOTIFY allowLanChanged)
    Q_PROPERTY(QString lanAddress READ lanAddress NOTIFY lanAddressChanged)

public:
    explicit SettingsPageModel(QObject* parent = nullptr);
    ~SettingsPageModel() override;

    // Tests hand in their own platform before start; without one the run's
    // platform is taken.
    void setPlatform(std::shared_ptr<SettingsPlatform> platform);
    SettingsPlatform& platform() { return *sharedPlatform(); }
    // For work that may outlive the page.
    std::shared_ptr<SettingsPlatform> sharedPlatform();

    bool ready() const { return ready_; }
    QString pane() const { return pane_; }
    int themeMode() const { return themeMode_; }
    int languageRow() const { return languageRow_; }
    bool autoLaunch() const { return autoLaunch_; }
    bool autoLaunchBusy() const { return autoLaunchBusy_; }
    bool overrideDns() const { return overrideDns_; }
    bool allowLan() const { return patch_.allowLan; }
    QString lanAddress() const;

    // Reads the stored settings and follows them; starts the LAN lookup.
    // Once only.
    Q_INVOKABLE void start();
    // An unknown pane name does nothing.
    Q_INVOKABLE void setPane(const QString& pane);
    Q_INVOKABLE void setThemeMode(int mode);
    Q_INVOKABLE void setLanguageRow(int row);
    Q_INVOKABLE void toggleAutoLaunch(bool value);
    QCoro::Task<void> runToggleAutoLaunch(bool value);
    // Turns the override to the opposite of what is shown.
    Q_INVOKABLE void toggleDnsOverride();
    Q_INVOKABLE void setAllowLan(bool value);
    Q_INVOKABLE void copyLanAddress();
    QCoro::Task<void> runCopyLanAddress();
    QCoro::Task<void> refreshLanIp();
    // Opens an http or https link with a host, else shows `missingText`.
    Q_INVOKABLE void openConfiguredUrl(const QVariant& url, const QString& missingText);
    // The routing changed: the current profile is applied again, debounced.
    Q_INVOKABLE void apply();

Q_SIGNALS:
    void readyChanged();
    void paneChanged();
    void themeModeChanged();
    void languageRowChanged();
    void autoLaunchChanged();
    void autoLaunchBusyChanged();
    void overrideDnsChanged();
    void allowLanChanged();
    void lanAddressChanged();
    // A request of the page reached this operation with these arguments
    // (for logs and the wiring tests).
    void operationRequested(const QString& operation, const QVariantList& arguments);

private:
    void takePatch(const PatchClashConfig& patch);
    void setAutoLaunchBusy(bool busy);
    void setLanIp(std::optional<QString> ip);
    // The language of the run the page is shown in; Simplified Chinese
    // without one.
    brand::TextContext textContext() const;

    std::shared_ptr<SettingsPlatform> platform_;
    bool started_ = false;
    bool ready_ = false;
    QString pane_ = QStringLiteral("main");
    int themeMode_ = 1;
    int languageRow_ = 0;
    bool autoLaunch_ = false;
    bool autoLaunchBusy_ = false;
    bool overrideDns_ = false;
    PatchClashConfig patch_;
    std::optional<QString> lanIp_;
};

} // namespace tovra::pages::settings
