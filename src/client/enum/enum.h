#pragma once
// The client's closed value sets with their text forms. Declaration order is
// significant where code selects by position (CoreEventType, ProxiesSortType,
// TrafficUnit, KeyboardModifier).
#include "common/enum_meta.h"
#include "common/function_tag.h"
#include "common/log_level.h"
#include "common/record.h"
#include "common/traffic_unit.h"

#include <QString>

namespace tovra {

// Core configuration values.
TOVRA_ENUM(Mode, rule, global, direct)
// LogLevel lives in common/log_level.h: the client's log line needs it.
TOVRA_ENUM(TunStack, gvisor, system, mixed)
TOVRA_ENUM_TEXTS(DnsMode, TOVRA_TEXTS("normal", "fake-ip", "redir-host", "hosts"), normal, fakeIp, redirHost, hosts)
TOVRA_ENUM(FindProcessMode, always, off)
TOVRA_ENUM(GeodataLoader, standard, memconservative)
// The text is the address written into the core configuration.
TOVRA_ENUM_TEXTS(ExternalControllerStatus, TOVRA_TEXTS("", "127.0.0.1:9090"), close, open)
TOVRA_ENUM(RouteMode, bypassPrivate, config)
TOVRA_ENUM_TEXTS(GroupType, TOVRA_TEXTS("select", "url-test", "fallback", "load-balance", "relay"), Selector, URLTest,
                 Fallback, LoadBalance, Relay)
TOVRA_ENUM(OverwriteType, standard, script, custom)
TOVRA_ENUM(RuleScene, added, disabled, custom)

// Rule kinds: the name in JSON and the database, with hyphens in a rule line.
TOVRA_ENUM(RuleAction, DOMAIN, DOMAIN_SUFFIX, DOMAIN_KEYWORD, DOMAIN_REGEX, GEOSITE, IP_CIDR, IP_CIDR6, IP_SUFFIX,
           IP_ASN, GEOIP, SRC_GEOIP, SRC_IP_ASN, SRC_IP_CIDR, SRC_IP_SUFFIX, DST_PORT, SRC_PORT, IN_PORT, IN_TYPE,
           IN_USER, IN_NAME, PROCESS_PATH, PROCESS_PATH_REGEX, PROCESS_NAME, PROCESS_NAME_REGEX, UID, NETWORK, DSCP,
           RULE_SET, AND, OR, NOT, SUB_RULE, MATCH)

// Core link values.
TOVRA_ENUM(ActionMethod, message, initClash, getIsInit, forceGc, shutdown, validateConfig, validateConfigFromData,
           updateConfig, getConfig, getProxies, changeProxy, getTraffic, getTotalTraffic, resetTraffic, asyncTestDelay,
           getConnections, closeConnections, resetConnections, closeConnection, getExternalProviders,
           getExternalProvider, updateGeoData, updateExternalProvider, sideLoadExternalProvider, startLog, stopLog,
           startListener, stopListener, getCountryCode, getMemory, crash, setupConfig, getConfigFromData, deleteFile,
           setState, startTun, stopTun, getRunTime, updateDns, getAndroidVpnOptions, getCurrentProfileName)
TOVRA_ENUM(CoreEventType, log, delay, request, loaded, crash)
// Read and written as the JSON numbers 0 and -1 (see resultTypeCode).
TOVRA_ENUM_TEXTS(ResultType, TOVRA_TEXTS("0", "-1"), success, error)
TOVRA_ENUM(CoreStatus, connecting, connected, disconnected)
TOVRA_ENUM(AuthorizeCode, success, error)
TOVRA_ENUM(WindowsHelperServiceStatus, none, presence, installedStopped, running, repairRequired, apiMismatch, unknown)

// Settings and screen values.
TOVRA_ENUM(AccessControlMode, acceptSelected, rejectSelected)
TOVRA_ENUM(AccessSortType, none, name, time)
TOVRA_ENUM(ProxiesType, tab, list)
TOVRA_ENUM(ProxiesSortType, none, delay, name)
TOVRA_ENUM(ProxiesLayout, loose, standard, tight)
TOVRA_ENUM(ProxiesIconStyle, none, standard, icon)
TOVRA_ENUM(ProxyCardType, expand, shrink, min)
TOVRA_ENUM(HotAction, start, view, mode, proxy, tun)
TOVRA_ENUM(KeyboardModifier, alt, capsLock, control, fn, meta, shift)
TOVRA_ENUM(DashboardWidget, networkSpeed, outboundModeV2, outboundMode, trafficUsage, networkDetection, tunButton,
           vpnButton, systemProxyButton, intranetIp, memoryInfo)
TOVRA_ENUM(RestoreStrategy, compatible, override)
// TrafficUnit lives in common/traffic_unit.h: the traffic display texts need it.
TOVRA_ENUM(ViewMode, mobile, laptop, desktop)
TOVRA_ENUM(PageLabel, dashboard, proxies, profiles)
TOVRA_ENUM(LoadingTag, profiles, proxies, batteryOptimization)
// `delete` is a keyword in C++; the value keeps its text.
TOVRA_ENUM_TEXTS(ChipType, TOVRA_TEXTS("delete"), delete_)
TOVRA_ENUM(CommonCardType, plain, filled)
TOVRA_ENUM(ItemPosition, start, middle, end, startAndEnd)
// How a view of the control kit is presented: as a page or in a sheet.
TOVRA_ENUM(SheetType, page, bottomSheet, sideSheet)
TOVRA_ENUM(SupportPlatform, windows, linux, macos)
// FunctionTag lives in common/function_tag.h: the timing helpers need it.

// GroupType: parsing ignores letter case and accepts the core's spellings.
GroupType parseGroupType(const QString& text);
// The type names under which the core reports groups, in declaration order.
const QStringList& groupTypeValueList();
// Groups whose selection the core computes.
bool isComputedSelected(GroupType type);

// RuleAction: the kind as written in a rule line ("DOMAIN-SUFFIX").
QString ruleActionConfigText(RuleAction action);
// Reads the kind from a rule line's spelling.
std::optional<RuleAction> ruleActionFromConfigText(const QString& text);
// Kinds whose line may carry the options "src" and "no-resolve".
bool hasParams(RuleAction action);

// ResultType is a number on the wire.
int resultTypeCode(ResultType type);

template <>
struct JsonCodec<ResultType> {
    static ResultType read(const Json& j);
    static Json write(ResultType v) { return resultTypeCode(v); }
    static QString show(ResultType v) { return enumDiagnostic(v); }
};

// The view mode for a view width: up to 600 mobile, up to 840 laptop.
ViewMode viewModeForWidth(double width);

} // namespace tovra
