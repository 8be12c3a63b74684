/*
 * Keeps the page's copy of the stored settings and turns its requests into calls on a
 * SettingsPlatform. start subscribes to the cells, and each listener compares before it signals,
 * so a value the page already shows is not announced again when the store reports it. Theme,
 * language, DNS override and LAN changes are shown first and stored afterwards, while autostart
 * reaches the page through its cell alone. Slow work runs in detached tasks that hold the platform
 * by shared pointer and check a QPointer before they touch the model again.
 */
#include "pages/tovra/settings/page/settings_page_model.h"

#include "pages/tovra/settings/page/settings_page_logic.h"

#include "pages/tovra/account/tovra_shell_services.h"

#include "actions/detached_task.h"
#include "providers/settings_cells.h"
#include "providers/state_container.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tovra::pages::settings {

namespace {

const QStringList panes{u"main"_s, u"language"_s, u"appearance"_s, u"rules"_s, u"diagnostics"_s};

} // namespace

SettingsPageModel::SettingsPageModel(QObject* parent) : QObject(parent) {}

SettingsPageModel::~SettingsPageModel() = default;

void SettingsPageModel::setPlatform(std::shared_ptr<SettingsPlatform> platform) { platform_ = std::move(platform); }

std::shared_ptr<SettingsPlatform> SettingsPageModel::sharedPlatform()
{
    // Built at the first call and kept, so that the page and its tasks share one platform. Without
    // a context it gets a null control, and the live platform then refuses changes.
    if (!platform_) {
        account::TovraShellServices* context = account::TovraShellServices::of(this);
        platform_ =
            liveSettingsPlatform(account::TovraShellServices::frameOf(this), context ? context->settings() : nullptr);
    }
    return platform_;
}

QString SettingsPageModel::lanAddress() const { return settingsLanAddress(lanIp_, patch_.mixedPort); }

void SettingsPageModel::start()
{
    if (started_)
        return;
    // Set before the attached check, so a start without cells counts too and no later call
    // subscribes a second time.
    started_ = true;
    if (!platform().attached()) {
        ready_ = true;
        Q_EMIT readyChanged();
        return;
    }
    StateContainer& cells = platform().cells();
    cells.listen(
        themeSettingProvider(), this,
        [this](const ThemeProps& theme) {
            const int mode = int(theme.themeMode);
            if (mode == themeMode_)
                return;
            themeMode_ = mode;
            Q_EMIT themeModeChanged();
        },
        true);
    cells.listen(
        appSettingProvider(), this,
        [this](const AppSettingProps& app) {
            // Qualified because the member languageRow() hides the free function of the same name
            // inside the class.
            const int row = tovra::pages::settings::languageRow(app.locale);
            if (row != languageRow_) {
                languageRow_ = row;
                Q_EMIT languageRowChanged();
            }
            if (app.autoLaunch != autoLaunch_) {
                autoLaunch_ = app.autoLaunch;
                Q_EMIT autoLaunchChanged();
            }
        },
        true);
    cells.listen(
        patchClashConfigProvider(), this, [this](const PatchClashConfig& patch) { takePatch(patch); }, true);
    cells.listen(
        overrideDnsProvider(), this,
        [this](bool value) {
            if (value == overrideDns_)
                return;
            overrideDns_ = value;
            Q_EMIT overrideDnsChanged();
        },
        true);
    ready_ = true;
    Q_EMIT readyChanged();
    runDetached(refreshLanIp(), u"LAN address"_s);
}

void SettingsPageModel::takePatch(const PatchClashConfig& patch)
{
    const bool lanChanged = patch.allowLan != patch_.allowLan;
    // Taken before patch_ is replaced, because lanAddress reads the port from it. With no IP yet,
    // a port going from 7890 to 7891 turns 获取中:7890 into 获取中:7891 and is signalled; a patch that
    // leaves the port alone is not.
    const QString before = lanAddress();
    patch_ = patch;
    if (lanChanged)
        Q_EMIT allowLanChanged();
    if (lanAddress() != before)
        Q_EMIT lanAddressChanged();
}

void SettingsPageModel::setPane(const QString& pane)
{
    Q_EMIT operationRequested(u"setPane"_s, {pane});
    if (!panes.contains(pane) || pane == pane_)
        return;
    pane_ = pane;
    Q_EMIT paneChanged();
}

void SettingsPageModel::setThemeMode(int mode)
{
    Q_EMIT operationRequested(u"setThemeMode"_s, {mode});
    if (mode < 0 || mode > 2)
        return;
    if (mode != themeMode_) {
        themeMode_ = mode;
        Q_EMIT themeModeChanged();
    }
    if (!platform().attached())
        return;
    platform().setThemeMode(ThemeMode(mode));
}

void SettingsPageModel::setLanguageRow(int row)
{
    Q_EMIT operationRequested(u"setLocale"_s, {languageRowLocale(row)});
    if (row < 0 || row > 2)
        return;
    if (row != languageRow_) {
        // Shown before it is stored. Row 1 is stored as zh_TW, which languageRow maps back to 1,
        // so the listener then finds nothing to change.
        languageRow_ = row;
        Q_EMIT languageRowChanged();
    }
    if (!platform().attached())
        return;
    platform().setLocale(languageRowLocale(row));
}

void SettingsPageModel::setAutoLaunchBusy(bool busy)
{
    if (busy == autoLaunchBusy_)
        return;
    autoLaunchBusy_ = busy;
    Q_EMIT autoLaunchBusyChanged();
}

void SettingsPageModel::toggleAutoLaunch(bool value)
{
    Q_EMIT operationRequested(u"toggleAutoLaunch"_s, {value});
    runDetached(runToggleAutoLaunch(value), u"autostart"_s);
}

QCoro::Task<void> SettingsPageModel::runToggleAutoLaunch(bool value)
{
    // Kept by the task: the page may go while the system answers.
    std::shared_ptr<SettingsPlatform> platform = sharedPlatform();
    // A second tap while the system is being asked ends here, so two requests cannot roll back
    // over each other.
    if (autoLaunchBusy_ || !platform->attached())
        co_return;
    // Read from the cell before it is overwritten, as the value to return to. With false stored
    // and true asked for, a refusal means the cell is set to true and then back to false.
    const bool previous = platform->cells().read(appSettingProvider()).autoLaunch;
    // Built before the await, since the language comes from the page, which may be gone when the
    // answer arrives.
    const AutoLaunchTexts texts = autoLaunchTexts(value, textContext());
    setAutoLaunchBusy(true);
    // The switch moves before the system is asked.
    platform->setAutoLaunchSetting(value);
    QPointer self{this};
    bool done = false;
    try {
        auto asking = platform->setAutoLaunch(value);
        done = co_await asking;
    } catch (...) {
        done = false;
    }
    if (done) {
        platform->notify(texts.success, tovra::platform::MessageKind::success);
    } else {
        platform->setAutoLaunchSetting(previous);
        platform->notify(texts.failure, tovra::platform::MessageKind::failure);
    }
    if (self)
        setAutoLaunchBusy(false);
}

void SettingsPageModel::toggleDnsOverride()
{
    const bool value = !overrideDns_;
    Q_EMIT operationRequested(u"toggleDnsOverride"_s, {value});
    if (!platform().attached())
        return;
    // Set ahead of the platform call, so that the listener in start, told of the same value,
    // signals nothing more.
    overrideDns_ = value;
    Q_EMIT overrideDnsChanged();
    takePatch(dnsOverridePatch(patch_));
    platform().setOverrideDns(value);
    apply();
    platform().notify(value ? u"DNS 覆写已开启"_s : u"DNS 覆写已关闭"_s);
}

void SettingsPageModel::setAllowLan(bool value)
{
    Q_EMIT operationRequested(u"setAllowLan"_s, {value});
    if (!platform().attached())
        return;
    // takePatch compares the new patch with patch_, so the change is made on a copy; made in
    // place, it would go unnoticed and allowLanChanged would not be emitted.
    PatchClashConfig shown = patch_;
    shown.allowLan = value;
    takePatch(shown);
    platform().setAllowLan(value);
    apply();
}

void SettingsPageModel::apply() { platform().applyProfileDebounce(); }

void SettingsPageModel::setLanIp(std::optional<QString> ip)
{
    const QString before = lanAddress();
    lanIp_ = std::move(ip);
    if (lanAddress() != before)
        Q_EMIT lanAddressChanged();
}

QCoro::Task<void> SettingsPageModel::refreshLanIp()
{
    std::shared_ptr<SettingsPlatform> platform = sharedPlatform();
    QPointer self{this};
    auto looking = platform->localIpAddress();
    const QString ip = (co_await looking).trimmed();
    if (!self)
        co_return;
    // A blank answer also clears an address found earlier, which brings the pending text back.
    setLanIp(ip.isEmpty() ? std::nullopt : std::optional<QString>(ip));
}

void SettingsPageModel::copyLanAddress()
{
    Q_EMIT operationRequested(u"copyLanAddress"_s, {});
    runDetached(runCopyLanAddress(), u"LAN address copy"_s);
}

QCoro::Task<void> SettingsPageModel::runCopyLanAddress()
{
    std::shared_ptr<SettingsPlatform> platform = sharedPlatform();
    QPointer self{this};
    if (lanIp_.value_or(QString()).trimmed().isEmpty()) {
        auto looking = refreshLanIp();
        co_await looking;
        if (!self)
            co_return;
    }
    // Built after the await, so it carries the IP just found and the port as it is now. If there
    // is still no IP, it starts with the pending prefix and is not copied.
    const QString address = lanAddress();
    if (lanAddressPending(address)) {
        platform->notify(u"暂未获取到内网 IP"_s);
        co_return;
    }
    platform->copyText(address);
    platform->notify(u"局域网代理地址已复制"_s);
}

brand::TextContext SettingsPageModel::textContext() const
{
    // In the language the page is shown in (the run's setting).
    const account::TovraShellServices* context = account::TovraShellServices::of(this);
    return context ? context->frameHooks().textContext() : brand::TextContext{};
}

void SettingsPageModel::openConfiguredUrl(const QVariant& url, const QString& missingText)
{
    const std::optional<QString> link =
        url.isNull() || !url.isValid() ? std::nullopt : std::optional<QString>(url.toString());
    Q_EMIT operationRequested(u"openConfiguredUrl"_s, {link.value_or(QString())});
    switch (configuredLink(link)) {
    case ConfiguredLink::open:
        // The optional holds a value here, since configuredLink answers open only for text that is
        // not blank. It is trimmed because that is the form that was checked.
        platform().openUrl(link->trimmed());
        break;
    case ConfiguredLink::refused:
        platform().notify(brand::lx(textContext(), u"该链接无法打开"_s));
        break;
    case ConfiguredLink::missing:
        platform().notify(missingText);
        break;
    }
}

} // namespace tovra::pages::settings
