/*
 * Mirrors fields of three cell records into members that QML reads, and turns the setters' calls
 * into updates of those cells. A setter never writes its own member: it changes the cell through
 * act(), and the callback that the constructor registered with mirror() brings the new value back,
 * stores it and emits the signal. The members therefore follow the cells, whoever changed them.
 */
#include "views/config/network_settings_model.h"

#include "views/dashboard/enum_choice.h"
#include "providers/settings_cells.h"
#include "views/dashboard/tun_switch.h"

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Stores the value and tells its one signal, only when it differs.
template <class T, class S>
void assign(NetworkSettingsModel* model, T& field, T value, S signal)
{
    // A callback receives the whole record, so each of its assign() calls runs when just one field
    // changed. If only vpn.enable flips, the systemProxy call stops here and only
    // vpnEnabledChanged is emitted.
    if (field == value)
        return;
    // Stored before the signal, because a binding reads the property again as soon as it is
    // notified.
    field = std::move(value);
    Q_EMIT(model->*signal)();
}

} // namespace

NetworkSettingsModel::NetworkSettingsModel(QObject* parent) : CardModel(parent)
{
    mirror(vpnSettingProvider(), [this](const VpnProps& vpn) {
        assign(this, vpnEnabled_, vpn.enable, &NetworkSettingsModel::vpnEnabledChanged);
        assign(this, vpnSystemProxy_, vpn.systemProxy, &NetworkSettingsModel::vpnSystemProxyChanged);
    });
    mirror(patchClashConfigProvider(), [this](const PatchClashConfig& config) {
        assign(this, tunEnabled_, selectTunEnabled(config), &NetworkSettingsModel::tunEnabledChanged);
        assign(this, tunStack_, enumQText(config.tun.stack), &NetworkSettingsModel::tunStackChanged);
    });
    mirror(networkSettingProvider(), [this](const NetworkProps& network) {
        assign(this, systemProxy_, network.systemProxy, &NetworkSettingsModel::systemProxyChanged);
        assign(this, bypassDomain_, QStringList(network.bypassDomain), &NetworkSettingsModel::bypassDomainChanged);
    });
}

QStringList NetworkSettingsModel::tunStacks() { return enumChoices<TunStack>(); }

void NetworkSettingsModel::setVpnEnabled(bool on)
{
    act(u"vpnEnable"_s, [on](StateContainer& cells) {
        // The updater works on its own copy of the record, so fields it does not name keep their
        // current values.
        cells.update(vpnSettingProvider(), [on](VpnProps vpn) {
            vpn.enable = on;
            return vpn;
        });
    });
}

void NetworkSettingsModel::setVpnSystemProxy(bool on)
{
    act(u"vpnSystemProxy"_s, [on](StateContainer& cells) {
        cells.update(vpnSettingProvider(), [on](VpnProps vpn) {
            vpn.systemProxy = on;
            return vpn;
        });
    });
}

void NetworkSettingsModel::setTunEnabled(bool on)
{
    act(u"tunEnable"_s, [on](StateContainer& cells) { cells.update(patchClashConfigProvider(), withTunEnabled(on)); });
}

void NetworkSettingsModel::setSystemProxy(bool on)
{
    act(u"systemProxy"_s, [on](StateContainer& cells) {
        cells.update(networkSettingProvider(), [on](NetworkProps network) {
            network.systemProxy = on;
            return network;
        });
    });
}

void NetworkSettingsModel::setTunStack(const QVariant& stack)
{
    // An empty result must return before the dereference below; the closure then holds a plain
    // enum value.
    const std::optional<TunStack> chosen = enumFromChoice<TunStack>(stack);
    if (!chosen)
        return;
    act(u"tunStack"_s, [s = *chosen](StateContainer& cells) {
        cells.update(patchClashConfigProvider(), [s](PatchClashConfig config) {
            config.tun.stack = s;
            return config;
        });
    });
}

void NetworkSettingsModel::setBypassDomain(const QVariant& list)
{
    // Text is ruled out by its type, so a lone string is never taken for a list. An empty list
    // that is not null passes and clears the stored domains.
    if (!list.canConvert<QVariantList>() || list.typeId() == QMetaType::QString || list.isNull())
        return;
    QList<QString> domains;
    // Order and duplicates are kept, and an entry without a text form becomes an empty string.
    for (const QVariant& entry : list.toList())
        domains.append(entry.toString());
    act(u"bypassDomain"_s, [domains](StateContainer& cells) {
        cells.update(networkSettingProvider(), [&domains](NetworkProps network) {
            network.bypassDomain = domains;
            return network;
        });
    });
}

} // namespace tovra
