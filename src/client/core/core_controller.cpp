/*
 * Turns typed calls into requests sent through service_ and the replies back into values.
 * request() folds a missing reply and null data into nullopt, requestText() and requestBool() add
 * a type check, and the public methods above them choose a fallback or parse the text as JSON.
 * getProxiesGroups and readConfig call service_ directly, since they need the reply's raw text or
 * its code. Long payloads are written and decoded on workers, which keeps the UI thread free. The
 * methods that choose a configuration's failure text also compare the link's state before and
 * after the wait.
 */
#include "core/core_controller.h"

#include "common/app_path.h"
#include "common/core_log.h"
#include "core/core_json.h"
#include "core/proxies_reader.h"
#include "models/group_computations.h"
#include "models/init_params.h"
#include "common/traced_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Callers carry on with their no-answer value, so this log entry is what tells a malformed reply
// from a missing one.
void logWrongType(ActionMethod method, const char* expected)
{
    coreLog(u"Core reply to "_s + enumQText(method) + u" is not "_s + QString::fromLatin1(expected)
                + u"; taken as no answer"_s,
            LogLevel::error);
}

QString readGeoError(const QString& name, const QString& why) { return name + u": "_s + why; }

} // namespace

// Raw text wins over decoded data; getProxiesGroups fills at most one of the two. With neither
// filled the result is an empty list.
QList<Group> computeGroups(const ComputeGroupsState& state)
{
    QList<Group> groups;
    if (!state.proxiesText.isEmpty())
        groups = readProxiesGroups(state.proxiesText);
    else if (!state.proxiesData.proxies.isEmpty())
        groups = state.proxiesData.groups();
    if (groups.isEmpty())
        return {};
    return computeSort(state.defaultTestUrl, state.delayMap, groups, state.selectedMap, state.sortType);
}

QFuture<QList<Group>> toGroupsTask(ComputeGroupsState state)
{
    // The closure owns the state, so the worker reads nothing that belongs to the caller's frame.
    return QtConcurrent::run([s = std::move(state)] { return computeGroups(s); });
}

namespace {

// Puts `text` into `data` as a JSON string, at `key` or as the whole of it.
// A long one (a configuration of megabytes) is put in by the worker that
// writes the request out: copying or converting it here took the UI thread
// a long moment.
template <class Text>
CoreDataFill putText(Json& data, Text text, const char* key = nullptr)
{
    // Only the pointer `key` is captured, and a worker may use it later, so it has to be a string
    // literal or something that lives as long as the fill.
    const auto put = [key](Json& into, const Text& t) {
        std::string utf8;
        if constexpr (std::is_same_v<Text, QString>)
            utf8 = t.toStdString();
        else
            utf8.assign(t.constData(), std::size_t(t.size()));
        (key ? into[key] : into) = std::move(utf8);
    };
    // An empty fill tells the sender that `data` is already complete. The size is in UTF-16 units
    // for a QString and in bytes for a QByteArray.
    if (text.size() < backgroundDecodeThreshold) {
        put(data, text);
        return {};
    }
    // Until this fill runs, `data` lacks the text: it still holds just the other keys, or null
    // when the text is to be the whole value.
    return [put, text = std::move(text)](Json& into) { put(into, text); };
}

} // namespace

CoreController::CoreController(CoreService& service, Limits limits) : service_(service), limits_(limits) {}

// The reply's code is not looked at here, so the data of an error comes back just like that of a
// success. Parameters are taken by value because a coroutine's frame keeps them across the
// suspension, where a reference could dangle.
QCoro::Task<std::optional<Json>> CoreController::request(ActionMethod method, Json data,
                                                         std::optional<std::chrono::milliseconds> limit,
                                                         CoreDataForm form, CoreDataFill fill)
{
    auto pendingInvokeGated = service_.invokeGated(method, std::move(data), limit, form, std::move(fill));
    auto reply = co_await pendingInvokeGated;
    if (!reply || reply->data.is_null())
        co_return std::nullopt;
    co_return std::move(reply->data);
}

QCoro::Task<std::optional<QString>> CoreController::requestText(ActionMethod method, Json data,
                                                                std::optional<std::chrono::milliseconds> limit,
                                                                CoreDataForm form, CoreDataFill fill)
{
    auto pendingRequest = request(method, std::move(data), limit, form, std::move(fill));
    auto value = co_await pendingRequest;
    if (!value)
        co_return std::nullopt;
    // An empty string is a real answer and stays distinct from nullopt; validateConfig relies on
    // that, as "" means accepted.
    if (!value->is_string()) {
        logWrongType(method, "a text");
        co_return std::nullopt;
    }
    co_return QString::fromStdString(value->get<std::string>());
}

// False stands for the core's own false, a missing answer and a wrong type alike; callers cannot
// tell them apart.
QCoro::Task<bool> CoreController::requestBool(ActionMethod method)
{
    auto pendingRequest = request(method, Json());
    auto value = co_await pendingRequest;
    if (!value)
        co_return false;
    if (!value->is_boolean()) {
        logWrongType(method, "a boolean");
        co_return false;
    }
    co_return value->get<bool>();
}

void CoreController::initGeo()
{
    const QString home = appPath().homeDirPath();
    const QString assets = appPath().executableDirPath() + u"/assets/data/"_s;
    try {
        if (!QDir().mkpath(home))
            throw TracedRuntimeError(("cannot create " + home).toStdString());
        for (const auto& name : geoFileNames) {
            const QString target = QDir(home).filePath(name);
            // Presence alone counts: a file already in the home directory is kept whatever its
            // content, and assets never overwrite it.
            if (QFileInfo::exists(target))
                continue;
            QFile source(assets + name);
            if (!source.open(QIODevice::ReadOnly))
                throw TracedRuntimeError(readGeoError(source.fileName(), source.errorString()).toStdString());
            // Written beside the target and renamed into place, so a core
            // never sees half a file.
            QSaveFile out(target);
            // commit() does the rename. When a step fails, the unfinished temporary is discarded
            // and the target stays absent, so the next call tries that file again.
            if (!out.open(QIODevice::WriteOnly) || out.write(source.readAll()) < 0 || !out.commit())
                throw TracedRuntimeError(readGeoError(target, out.errorString()).toStdString());
        }
    } catch (const std::exception& e) {
        coreLog(u"Failed to initialize geo data: "_s + QString::fromUtf8(e.what()), LogLevel::error);
        throw;
    }
}

QCoro::Task<bool> CoreController::init(int version)
{
    // Has to come before the request, so that the files are in place when the core initializes. If
    // it throws, the exception leaves through this task and initClash is not sent.
    initGeo();
    const Json params = toJson(InitParams{appPath().homeDirPath(), version});
    // The dumped parameters become a JSON string rather than an object: {"a":1} travels as
    // "{\"a\":1}". requestBool() takes neither data nor a limit, hence the separate type check
    // below.
    auto pendingRequest = request(ActionMethod::initClash, params.dump(), limits_.initClash);
    auto value = co_await pendingRequest;
    if (!value)
        co_return false;
    if (!value->is_boolean()) {
        logWrongType(ActionMethod::initClash, "a boolean");
        co_return false;
    }
    co_return value->get<bool>();
}

QCoro::Task<bool> CoreController::isInit() { return requestBool(ActionMethod::getIsInit); }

QCoro::Task<QList<Group>> CoreController::getProxiesGroups(QString defaultTestUrl, DelayMap delayMap,
                                                           OrderedMap<QString, QString> selectedMap,
                                                           ProxiesSortType sortType)
{
    ComputeGroupsState state;
    auto requesting = service_.invokeGated(ActionMethod::getProxies, Json(), std::nullopt);
    std::optional<ActionResult> reply = co_await std::move(requesting);
    // The message decoder keeps an object answer as text in rawData and leaves data unset; data is
    // filled when the message went through the tree decoder instead. Both shapes have to be
    // accepted.
    if (reply && !reply->rawData.isEmpty()) {
        // Read on the worker, straight from the text.
        state.proxiesText = std::move(reply->rawData);
    } else if (reply && !reply->data.is_null()) {
        if (reply->data.is_object())
            state.proxiesData = fromJson<ProxiesData>(reply->data);
        else
            logWrongType(ActionMethod::getProxies, "an object");
    }
    state.sortType = sortType;
    state.delayMap = std::move(delayMap);
    state.selectedMap = std::move(selectedMap);
    state.defaultTestUrl = std::move(defaultTestUrl);
    // Started even without an answer: both sources are empty then, and the worker returns no
    // groups.
    auto pendingToGroupsTask = toGroupsTask(std::move(state));
    QList<Group> groups = co_await pendingToGroupsTask;
    co_return groups;
}

QCoro::Task<Json> CoreController::readConfig(ActionMethod method, Json data, CoreDataFill fill)
{
    auto pendingInvokeGated =
        service_.invokeGated(method, std::move(data), std::nullopt, CoreDataForm::asIs, std::move(fill));
    auto reply = co_await pendingInvokeGated;
    // No answer is a failed read, never an empty configuration.
    if (!reply)
        throw CoreConfigError(u"the core did not answer "_s + enumQText(method));
    // Unlike request(), this path checks the code, so an error's data can't pass for a
    // configuration.
    if (reply->code != ResultType::success)
        throw CoreConfigError(reply->toResult().message);
    // A configuration's tree is large (tens of thousands of rules): it is
    // moved out of the reply, never copied, on the UI thread.
    Json config = Json::object();
    if (reply->data.is_object())
        config = std::move(reply->data);
    // Stays null when there is no "rule", so the "rules" key exists either way: {"rule":["a"]}
    // becomes {"rules":["a"]}, and {} becomes {"rules":null}. A "rules" entry the core sent itself
    // is overwritten.
    Json rules;
    if (auto rule = config.find("rule"); rule != config.end()) {
        rules = std::move(*rule);
        config.erase(rule);
    }
    config["rules"] = std::move(rules);
    co_return config;
}

QCoro::Task<Json> CoreController::getConfig(QString profileId)
{
    return readConfig(ActionMethod::getConfig, appPath().getProfilePath(profileId).toStdString());
}

// Not a coroutine itself: data and fill move into the frame of readConfig, so no local here has to
// outlive the return.
QCoro::Task<Json> CoreController::getConfigFromData(QByteArray text)
{
    Json data;
    // Kept as its own statement because the order in which arguments are evaluated is unspecified:
    // within one call, `data` could be moved away before putText writes to it.
    CoreDataFill fill = putText(data, std::move(text));
    return readConfig(ActionMethod::getConfigFromData, std::move(data), std::move(fill));
}

QCoro::Task<std::optional<QString>> CoreController::validateConfig(QString path)
{
    return requestText(ActionMethod::validateConfig, path.toStdString(), limits_.validateConfig);
}

QCoro::Task<std::optional<QString>> CoreController::validateConfigWithData(QByteArray text)
{
    Json data;
    CoreDataFill fill = putText(data, std::move(text));
    return requestText(ActionMethod::validateConfigFromData, std::move(data), limits_.validateConfig,
                       CoreDataForm::asIs, std::move(fill));
}

QString CoreController::noReplyText(quint64 dropsBefore, const QString& timedOut) const
{
    // The counter catches a link that dropped and came back during the wait, which isCompleted()
    // alone would miss: 3 before and 4 now means a drop even if a core is connected again.
    return service_.disconnections() != dropsBefore || !service_.isCompleted() ? linkDroppedText : timedOut;
}

QCoro::Task<QString> CoreController::setupConfig(QString config, SetupParams params,
                                                 std::function<QCoro::Task<void>()> preloadInvoke)
{
    // Read before the request is issued, so a drop at any point from here on, including during
    // preloadInvoke, changes the count.
    const quint64 dropsBefore = service_.disconnections();
    Json data = toJson(params);
    CoreDataFill fill = putText(data, std::move(config), "config");
    // Issued before preloadInvoke runs, so its message goes out first. The
    // parameters go as their JSON text, written out with the rest of the
    // message: a configuration of megabytes is escaped twice, off the UI
    // thread when it is long.
    auto pending = requestText(ActionMethod::setupConfig, std::move(data), limits_.setupConfig, CoreDataForm::asText,
                               std::move(fill));
    if (preloadInvoke) {
        // preloadInvoke lives in this frame, which keeps a lambda coroutine's captures alive
        // during the await. If it throws, the exception leaves here and the reply is not read.
        auto pendingPreloadInvoke = preloadInvoke();
        co_await pendingPreloadInvoke;
    }
    auto reply = co_await std::move(pending);
    // The fallback is worked out after the wait has ended, so it sees the link as it is then.
    co_return reply.value_or(noReplyText(dropsBefore, setupTimeoutText));
}

QCoro::Task<QString> CoreController::updateConfig(UpdateParams params)
{
    const quint64 dropsBefore = service_.disconnections();
    // Only a missing or non-text reply gets the fallback text; an empty reply is passed on as it
    // is.
    auto pendingRequestText = requestText(ActionMethod::updateConfig, toJson(params).dump(), limits_.updateConfig);
    auto reply = co_await pendingRequestText;
    co_return reply.value_or(noReplyText(dropsBefore, updateTimeoutText));
}

// An empty result covers both an empty reply and no reply.
QCoro::Task<QString> CoreController::changeProxy(ChangeProxyParams params)
{
    auto pendingRequestText = requestText(ActionMethod::changeProxy, toJson(params).dump());
    auto reply = co_await pendingRequestText;
    co_return reply.value_or(QString());
}

std::chrono::milliseconds CoreController::delayLimit(int timeoutMs, const Limits& limits)
{
    // With the defaults, 3000 ms gives max(4 s, 6 s) = 6 s and 10000 ms gives 11 s; the floor
    // decides up to 5000 ms.
    return std::max(std::chrono::milliseconds(timeoutMs) + limits.delayExtra, limits.delayFloor);
}

QCoro::Task<Delay> CoreController::getDelay(QString testUrl, QString proxyName, int timeoutMs)
{
    Json data = Json::object();
    data["proxy-name"] = proxyName.toStdString();
    data["timeout"] = timeoutMs;
    data["test-url"] = testUrl.toStdString();
    // The core is told timeoutMs itself, while the wait here is longer under the default limits,
    // leaving time for its reply to arrive.
    auto pendingRequestText = requestText(ActionMethod::asyncTestDelay, data.dump(), delayLimit(timeoutMs, limits_));
    auto reply = co_await pendingRequestText;
    // The name and URL are echoed so that the caller can still match the -1 to its proxy.
    if (!reply)
        co_return Delay{proxyName, testUrl, -1};
    co_return fromJson<Delay>(Json::parse(reply->toStdString()));
}

// The flag goes out as a JSON boolean, while the figures come back as a text that holds JSON and
// is parsed a second time. A missing or empty text gives a default Traffic.
QCoro::Task<Traffic> CoreController::traffic(ActionMethod method, bool onlyProxy)
{
    auto pendingRequestText = requestText(method, onlyProxy);
    auto reply = co_await pendingRequestText;
    if (!reply || reply->isEmpty())
        co_return Traffic{};
    co_return fromJson<Traffic>(Json::parse(reply->toStdString()));
}

QCoro::Task<Traffic> CoreController::getTraffic(bool onlyProxy) { return traffic(ActionMethod::getTraffic, onlyProxy); }

QCoro::Task<Traffic> CoreController::getTotalTraffic(bool onlyProxy)
{
    return traffic(ActionMethod::getTotalTraffic, onlyProxy);
}

// Fire and forget: a QCoro task starts at once and runs on after its handle is dropped, so the
// request still goes out and its result is ignored.
void CoreController::resetTraffic() { request(ActionMethod::resetTraffic, Json()); }

void CoreController::startLog() { request(ActionMethod::startLog, Json()); }

void CoreController::stopLog() { request(ActionMethod::stopLog, Json()); }

QCoro::Task<bool> CoreController::startListener() { return requestBool(ActionMethod::startListener); }

QCoro::Task<bool> CoreController::stopListener() { return requestBool(ActionMethod::stopListener); }

QCoro::Task<QList<ExternalProvider>> CoreController::getExternalProviders()
{
    auto pendingRequestText = requestText(ActionMethod::getExternalProviders, Json());
    auto reply = co_await pendingRequestText;
    QList<ExternalProvider> providers;
    if (!reply || reply->isEmpty())
        co_return providers;
    // A long list is parsed on a worker; the length passed is the text's UTF-16 size, compared
    // there with the same threshold as outgoing texts.
    auto pendingDecodeCoreJson = decodeCoreJson(reply->toUtf8(), reply->size());
    const Json list = co_await pendingDecodeCoreJson;
    // Once there is a text it must hold an array; any other JSON value throws instead of passing
    // for "no providers".
    if (!list.is_array())
        throw JsonReadError("the provider list is not a list");
    for (const auto& item : list)
        providers.append(fromJson<ExternalProvider>(item));
    co_return providers;
}

QCoro::Task<std::optional<ExternalProvider>> CoreController::getExternalProvider(QString name)
{
    auto pendingRequestText = requestText(ActionMethod::getExternalProvider, name.toStdString());
    auto reply = co_await pendingRequestText;
    if (!reply || reply->isEmpty())
        co_return std::nullopt;
    co_return fromJson<ExternalProvider>(Json::parse(reply->toStdString()));
}

QCoro::Task<void> CoreController::resetConnections()
{
    // The answer is awaited but dropped, so completion means the request has ended, not that the
    // core succeeded. closeConnections and requestGc work the same way.
    auto requesting = requestBool(ActionMethod::resetConnections);
    co_await requesting;
}

QCoro::Task<void> CoreController::closeConnections()
{
    auto requesting = requestBool(ActionMethod::closeConnections);
    co_await requesting;
}

QCoro::Task<void> CoreController::requestGc()
{
    auto requesting = requestBool(ActionMethod::forceGc);
    co_await requesting;
}

QCoro::Task<qint64> CoreController::getMemory()
{
    auto pendingRequestText = requestText(ActionMethod::getMemory, Json());
    auto reply = co_await pendingRequestText;
    if (!reply || reply->isEmpty())
        co_return 0;
    // The figure arrives as decimal text: "1048576" is returned as a number, while "12.5" or a
    // value beyond 64 bits clears ok and throws. Zero is kept for a missing or empty reply.
    bool ok = false;
    const qint64 value = reply->toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("the memory figure is not an integer: " + reply->toStdString());
    co_return value;
}

CoreController& coreController()
{
    // Built on the first call, with the default limits.
    static CoreController controller(coreService());
    return controller;
}

} // namespace tovra
