#pragma once

#include "common/config_validator.h"
#include "common/traced_error.h"
#include "core/core_service.h"
#include "models/change_proxy_params.h"
#include "models/compute_groups_state.h"
#include "models/delay.h"
#include "models/delay_map.h"
#include "models/external_provider.h"
#include "models/group.h"
#include "models/proxies_data.h"
#include "models/setup_params.h"
#include "models/traffic.h"
#include "models/update_params.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace tovra {

using namespace Qt::StringLiterals;

// The core reported an error while reading a configuration; the text is its
// message.
class CoreConfigError : public std::runtime_error, public TracedError {
public:
    explicit CoreConfigError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The groups of a "getProxies" answer with their members sorted, computed on
// a background worker.
QFuture<QList<Group>> toGroupsTask(ComputeGroupsState state);
QList<Group> computeGroups(const ComputeGroupsState& state);

// Time limits of single requests (tests shorten them).
struct CoreRequestLimits {
    std::chrono::milliseconds initClash{std::chrono::seconds(15)};
    std::chrono::milliseconds updateConfig{std::chrono::seconds(15)};
    std::chrono::milliseconds setupConfig{std::chrono::seconds(28)};
    // The core's verdict on a downloaded profile. Without one in time the
    // client's own check decides: someone waits on the verdict (a connect,
    // a refresh, the profile's update), and the link's general 180 s kept a
    // user at "please wait" for three minutes.
    std::chrono::milliseconds validateConfig{std::chrono::seconds(15)};
    std::chrono::milliseconds delayFloor{std::chrono::seconds(6)};
    std::chrono::milliseconds delayExtra{std::chrono::seconds(1)};
};

// The typed entry for every request to the core. Every operation ends in a
// value: when the core gives no answer, each puts in its fixed default. It is
// the core's verdict on a downloaded profile, too.
class CoreController : public ConfigValidator {
public:
    using Limits = CoreRequestLimits;
    static inline const QStringList geoFileNames{u"GEOIP.metadb"_s, u"GEOIP.dat"_s, u"GEOSITE.dat"_s, u"ASN.mmdb"_s};
    static inline const QString setupTimeoutText = u"核心配置应用超时，请关闭其它代理/VPN/TUN 后重试"_s;
    static inline const QString updateTimeoutText = u"核心配置更新超时，请关闭其它代理/VPN/TUN 后重试"_s;
    // In place of either when the configuration got no reply because the
    // core's link dropped meanwhile (or no core was connected to take it):
    // the core went, nothing timed out (the helper service stopped, say).
    static inline const QString linkDroppedText = u"代理服务已断开，请重新连接"_s;

    explicit CoreController(CoreService& service, Limits limits = {});

    QCoro::Task<QString> preload() { return service_.preload(); }
    bool isCompleted() const { return service_.isCompleted(); }
    // See CoreService::holdConfiguration.
    std::shared_ptr<void> holdConfiguration() { return service_.holdConfiguration(); }
    QCoro::Task<bool> shutdown(bool wait) { return service_.shutdown(wait); }
    QCoro::Task<bool> destroy() { return service_.destroy(); }

    // Copies missing geodata, then "initClash"; false on no answer.
    QCoro::Task<bool> init(int version);
    // Copies each missing geodata file from the assets into the home
    // directory; throws (after logging) when one cannot be copied.
    static void initGeo();
    QCoro::Task<bool> isInit();
    QCoro::Task<QList<Group>> getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                               OrderedMap<QString, QString> selectedMap, ProxiesSortType sortType);
    // The configuration with "rule" moved to "rules"; throws CoreConfigError
    // with the core's message, or when the core gives no answer.
    QCoro::Task<Json> getConfig(QString profileId);
    // The text in UTF-8.
    QCoro::Task<Json> getConfigFromData(QByteArray text);
    // "" when accepted, the core's message when not, none when no answer.
    QCoro::Task<std::optional<QString>> validateConfig(QString path) override;
    QCoro::Task<std::optional<QString>> validateConfigWithData(QByteArray text);
    QCoro::Task<QString> setupConfig(QString config, SetupParams params,
                                     std::function<QCoro::Task<void>()> preloadInvoke = {});
    QCoro::Task<QString> updateConfig(UpdateParams params);
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    QCoro::Task<Delay> getDelay(QString testUrl, QString proxyName, int timeoutMs);
    static std::chrono::milliseconds delayLimit(int timeoutMs, const Limits& limits);
    QCoro::Task<Traffic> getTraffic(bool onlyProxy);
    QCoro::Task<Traffic> getTotalTraffic(bool onlyProxy);
    void resetTraffic();
    void startLog();
    void stopLog();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    QCoro::Task<QList<ExternalProvider>> getExternalProviders();
    QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
    QCoro::Task<void> resetConnections();
    QCoro::Task<void> closeConnections();
    QCoro::Task<void> requestGc();
    QCoro::Task<qint64> getMemory();

private:
    QCoro::Task<std::optional<Json>> request(ActionMethod method, Json data,
                                             std::optional<std::chrono::milliseconds> limit = std::nullopt,
                                             CoreDataForm form = CoreDataForm::asIs, CoreDataFill fill = {});
    QCoro::Task<std::optional<QString>> requestText(ActionMethod method, Json data,
                                                    std::optional<std::chrono::milliseconds> limit = std::nullopt,
                                                    CoreDataForm form = CoreDataForm::asIs, CoreDataFill fill = {});
    QCoro::Task<bool> requestBool(ActionMethod method);
    QCoro::Task<Json> readConfig(ActionMethod method, Json data, CoreDataFill fill = {});
    QCoro::Task<Traffic> traffic(ActionMethod method, bool onlyProxy);
    // What a configuration request without a reply says: the link dropped
    // since `dropsBefore` (or no core is connected), else `timedOut`.
    QString noReplyText(quint64 dropsBefore, const QString& timedOut) const;

    CoreService& service_;
    Limits limits_;
};

CoreController& coreController();

} // namespace tovra
