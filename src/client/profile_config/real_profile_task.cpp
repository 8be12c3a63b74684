/*
 * Merges the local settings into a profile's raw map and writes the result as YAML with its MD5.
 * The public task moves the whole state to a worker; there one pass after another edits the same
 * map in place, and the finished map goes to the optional inspector and then to the encoder. The
 * map keeps its entries in a growable array in insertion order, so adding a key can move its
 * neighbours: pointers and references into it last only until the next insertion. A wrong kind
 * found by a pass ends the build with an exception and no partial result.
 */
#include "profile_config/real_profile_task.h"

#include "common/string_ext.h"
#include "common/worker_task.h"
#include "common/yaml.h"
#include "profile_config/config_errors.h"
#include "profile_config/json_room.h"

#include <exception>
#include <optional>

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tovra {

namespace {

using namespace Qt::Literals::StringLiterals;

// The names carry their article so that they fit straight into the sentence wrongKind builds.
QString kindName(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::object:
        return u"a map"_s;
    case Json::value_t::array:
        return u"a list"_s;
    case Json::value_t::string:
        return u"a text"_s;
    case Json::value_t::boolean:
        return u"a boolean"_s;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return u"a number"_s;
    default:
        return u"null"_s;
    }
}

// A list under "tun", for example, is reported as: "tun" must be a map, not a list. `where` is a
// dotted path such as sniffer.sniff, so a nested value can be located.
[[noreturn]] void wrongKind(const QString& where, const char* expected, const Json& found)
{
    throw ConfigTypeError(u"\""_s + where + u"\" must be "_s + QLatin1String(expected) + u", not "_s + kindName(found));
}

QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// The value under the key, or null when the key is absent.
Json* find(Json& map, std::string_view key)
{
    // The pointer leads into the map's own storage and is void once the map gains a key. A key
    // holding null still yields a pointer, so callers test for a null value separately.
    auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

// The map under the key, made empty when the key is absent or holds null.
Json& ensureMap(Json& parent, std::string_view key, const QString& where)
{
    // operator[] adds a null entry for an absent key, so absent and null meet in the same branch
    // below. The addition can move the parent's other values.
    Json& v = parent[std::string(key)];
    if (v.is_null())
        v = Json::object();
    else if (!v.is_object())
        wrongKind(where, "a map", v);
    return v;
}

Json texts(const QList<QString>& list)
{
    Json out = Json::array();
    for (const auto& s : list)
        out.push_back(s.toStdString());
    return out;
}

// A hosts or name-server-policy value: several addresses become a list, a
// single one stays the text as written.
Json splitValue(const QString& text)
{
    const QStringList parts = splitByMultipleSeparators(text);
    if (parts.size() > 1)
        return texts(parts);
    return text.toStdString();
}

// A provider path the core resolves against its home directory must stay
// inside it.
bool pathLeavesHome(const std::string& path)
{
    // System calls that take C strings stop at a NUL, so the path opened could differ from the one
    // checked here.
    if (path.find('\0') != std::string::npos)
        return true;
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    // "C:x" without a slash is relative to that drive's current directory, so the letter and colon
    // alone are enough to refuse it.
    if (path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return true;
    std::size_t start = 0;
    // Walks the segments between separators. "a/../b" is refused at its second segment although it
    // would resolve inside, while "..a/b" passes because only a whole ".." counts.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (std::string_view(path).substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// Gives every http provider that has a url a file under `base` and checks the path of the others.
// An absent or null section is left as it is.
void placeProviders(Json& config, std::string_view key, const QString& base)
{
    Json* providers = find(config, key);
    if (!providers || providers->is_null())
        return;
    if (!providers->is_object())
        wrongKind(q(key), "a map", *providers);
    for (auto it = providers->begin(); it != providers->end(); ++it) {
        Json& provider = it.value();
        const QString where = q(key) + u'.' + q(it.key());
        if (!provider.is_object())
            wrongKind(where, "a map", provider);
        const Json* type = find(provider, "type");
        const Json* url = find(provider, "url");
        if (url && url->is_null())
            url = nullptr;
        if (url && !url->is_string())
            wrongKind(where + u".url"_s, "a text", *url);
        // The MD5 of the url names the file, so the profile's own path is overwritten and needs no
        // check, and providers under one key with the same url share a file. Adding "path" can
        // move the provider's entries, so `type` and `url` must not be read after it.
        if (type && *type == "http" && url) {
            provider["path"] = (base + toMd5(QByteArrayView(url->get_ref<const std::string&>()))).toStdString();
            continue;
        }
        const Json* path = find(provider, "path");
        if (!path || path->is_null())
            continue;
        if (!path->is_string())
            wrongKind(where + u".path"_s, "a text", *path);
        if (pathLeavesHome(path->get_ref<const std::string&>()))
            throw ProfileConfigError(u"Provider \""_s + q(it.key()) + u"\" path must stay inside the home directory"_s);
    }
}

// These values replace whatever the profile holds. A key already present keeps its place and a new
// one goes to the end; as that order shows in the YAML, rearranging these lines can change the MD5
// although no setting did.
void settings(Json& c, const PatchClashConfig& p)
{
    c["external-controller"] = std::string(enumText(p.externalController));
    c["external-ui"] = "";
    c["interface-name"] = "";
    c["external-ui-url"] = "";
    c["tcp-concurrent"] = p.tcpConcurrent;
    c["unified-delay"] = p.unifiedDelay;
    c["ipv6"] = p.ipv6;
    c["log-level"] = std::string(enumText(p.logLevel));
    c["port"] = 0; // fixes the key's place before "mixed-port"
    c["socks-port"] = 0;
    c["keep-alive-interval"] = p.keepAliveInterval;
    c["mixed-port"] = p.mixedPort;
    c["port"] = p.port;
    c["socks-port"] = p.socksPort;
    c["redir-port"] = p.redirPort;
    c["tproxy-port"] = p.tproxyPort;
    c["find-process-mode"] = std::string(enumText(p.findProcessMode));
    c["allow-lan"] = p.allowLan;
    c["mode"] = std::string(enumText(p.mode));
}

// Only the keys written here are replaced; others the profile has under "tun" remain. The route
// list is emptied and auto-route switched on whatever the profile says.
void tun(Json& c, const Tun& t)
{
    Json& section = ensureMap(c, "tun", u"tun"_s);
    section["enable"] = t.enable;
    section["device"] = t.device.toStdString();
    section["dns-hijack"] = texts(t.dnsHijack);
    section["stack"] = std::string(enumText(t.stack));
    section["route-address"] = Json::array();
    section["auto-route"] = true;
}

// Turns ports given as numbers into text, 443 becoming "443"; a text such as "8080-8880" stays as
// it is. A protocol without a list of ports is passed over, while a sniffer or sniff that is
// neither null nor a map is an error.
void snifferPorts(Json& c)
{
    Json* sniffer = find(c, "sniffer");
    if (!sniffer || sniffer->is_null())
        return;
    if (!sniffer->is_object())
        wrongKind(u"sniffer"_s, "a map", *sniffer);
    Json* sniff = find(*sniffer, "sniff");
    if (!sniff || sniff->is_null())
        return;
    if (!sniff->is_object())
        wrongKind(u"sniffer.sniff"_s, "a map", *sniff);
    for (auto& [name, protocol] : sniff->items()) {
        if (!protocol.is_object())
            continue;
        Json* ports = find(protocol, "ports");
        if (!ports || !ports->is_array())
            continue;
        for (Json& port : *ports)
            if (!port.is_string())
                port = port.dump();
    }
}

void hosts(Json& c, const OrderedMap<QString, QString>& overrides)
{
    Json& section = ensureMap(c, "hosts", u"hosts"_s);
    if (overrides.isEmpty())
        return;
    // Index the profile's hosts once: the override may name many domains.
    auto& entries = section.get_ref<Json::object_t&>();
    makeRoom(section, std::size_t(overrides.size()));
    // Positions are stored rather than pointers because the entries may move as the list grows.
    // For a key that occurs twice, emplace keeps the first position.
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i)
        index.emplace((entries.begin() + std::ptrdiff_t(i))->first, i);
    // With three profile hosts, an override of the second replaces its value where it stands, and
    // a new domain is indexed as 3 and then appended. The index must be updated first: it needs
    // the size from before the append, and the append moves `key` away.
    overrides.forEach([&](const QString& domain, const QString& value) {
        std::string key = domain.toStdString();
        Json v = splitValue(value);
        if (auto it = index.find(key); it != index.end())
            (entries.begin() + std::ptrdiff_t(it->second))->second = std::move(v);
        else {
            index.emplace(key, entries.size());
            entries.emplace_back(std::move(key), std::move(v));
        }
    });
}

void dns(Json& c, const MakeRealProfileState& s)
{
    Json& section = ensureMap(c, "dns", u"dns"_s);
    // Only a boolean true counts as enabled; the text "true" or a missing key does not.
    const Json* enable = find(section, "enable");
    const bool profileDns = enable && *enable == true;
    // The local DNS settings replace the whole section when the user asks for it or when the
    // profile's DNS is not enabled, so no key the profile had there survives by itself. In the
    // second case the system resolver is added to a copy of them.
    if (s.overrideDns || !profileDns) {
        Dns override = s.realPatchConfig.dns;
        if (!profileDns)
            override.nameserver.append(u"system://"_s);
        Json written = toJson(override);
        Json policy = Json::object();
        auto& policyEntries = policy.get_ref<Json::object_t&>();
        override.nameserverPolicy.forEach([&](const QString& k, const QString& v) {
            policyEntries.emplace_back(k.toStdString(), splitValue(v)); // keys are unique already
        });
        written["nameserver-policy"] = std::move(policy);
        section = std::move(written);
    }
    if (!s.appendSystemDns)
        return;
    Json* nameserver = find(section, "nameserver");
    if (nameserver && !nameserver->is_null() && !nameserver->is_array())
        wrongKind(u"dns.nameserver"_s, "a list", *nameserver);
    bool present = false;
    if (nameserver && nameserver->is_array()) {
        // The loop does not stop at a hit, because each entry still has to be checked for being a
        // text.
        for (const Json& n : *nameserver) {
            if (!n.is_string())
                wrongKind(u"dns.nameserver"_s, "a list of texts", *nameserver);
            present = present || n == "system://";
        }
    }
    if (present)
        return;
    // The list is moved out before the section is written to, since adding the key could leave
    // `nameserver` pointing at moved storage.
    Json list = nameserver && nameserver->is_array() ? std::move(*nameserver) : Json::array();
    list.push_back("system://");
    section["nameserver"] = std::move(list);
}

// A target of MATCH, in any letter case, is a placeholder for the policy of the profile's final
// rule; ruleLines fills it in from matchTarget.
bool targetIsMatch(const Rule& r) { return r.ruleTarget && r.ruleTarget->toUpper() == u"MATCH"_s; }

// The target of the profile's last MATCH line that names one.
std::optional<QString> matchTarget(const Json& lines)
{
    // `lines` must hold only texts, which ruleLines has checked: get_ref throws for another kind,
    // and the handler below does not catch that exception.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        try {
            const Rule r = Rule::parse(QString::fromStdString(it->get_ref<const std::string&>()), 0);
            if (r.ruleAction == RuleAction::MATCH && r.ruleTarget && !r.ruleTarget->isEmpty())
                return r.ruleTarget;
        } catch (const std::invalid_argument&) {
            // A line too short to be a MATCH rule with a target.
        }
    }
    return std::nullopt;
}

// The policies the configuration resolves: the core's built-in ones and the
// names of its proxies and groups, as the core compares names (letter by
// letter).
std::unordered_set<std::string> resolvedTargets(const Json& c)
{
    // Wrong shapes raise no error here; a list, entry or name of another kind simply adds no name.
    std::unordered_set<std::string> names{"DIRECT", "REJECT", "REJECT-DROP", "PASS", "COMPATIBLE", "GLOBAL"};
    for (const char* key : {"proxies", "proxy-groups"}) {
        const auto list = c.find(key);
        if (list == c.end() || !list->is_array())
            continue;
        for (const Json& entry : *list) {
            if (!entry.is_object())
                continue;
            const auto name = entry.find("name");
            if (name != entry.end() && name->is_string())
                names.insert(name->get<std::string>());
        }
    }
    return names;
}

Json ruleLines(Json& c, const MakeRealProfileState& s)
{
    Json lines = Json::array();
    // A complete rule list from the user takes the place of the profile's, and the added rules are
    // then ignored.
    if (!s.rules.isEmpty()) {
        for (const Rule& r : s.rules)
            lines.push_back(r.rawValue().toStdString());
        return lines;
    }
    if (Json* own = find(c, "rules"); own && !own->is_null()) {
        if (!own->is_array())
            wrongKind(u"rules"_s, "a list of texts", *own);
        for (const Json& line : *own)
            if (!line.is_string())
                wrongKind(u"rules"_s, "a list of texts", line);
        // Moving the list out leaves null under "rules" until makeRealProfileConfig stores the
        // result there. All lines are checked first, so nothing is moved from a list that fails.
        lines = std::move(*own);
    }
    if (s.addedRules.isEmpty())
        return lines;

    // With a profile ending in "MATCH,Proxy", an added rule whose target is MATCH gets the target
    // Proxy. If no such line exists the target stays MATCH, and the check below drops the rule
    // unless a proxy or group bears that very name.
    std::optional<QString> target;
    if (std::any_of(s.addedRules.begin(), s.addedRules.end(), targetIsMatch))
        target = matchTarget(lines);
    // The core refuses a whole configuration in which one rule names a
    // policy it cannot resolve, and every connection would stop: an added
    // rule whose policy this configuration does not hold (a group a later
    // profile dropped) is left out of it, and stays stored for the profile
    // that holds it again.
    const std::unordered_set<std::string> resolved = resolvedTargets(c);
    // Added rules go first because the core takes the first rule that matches: behind the
    // profile's MATCH line they would never be reached.
    Json out = Json::array();
    out.get_ref<Json::array_t&>().reserve(std::size_t(s.addedRules.size()) + lines.size());
    for (const Rule& r : s.addedRules) {
        Rule copy = r;
        if (target && targetIsMatch(r))
            copy.ruleTarget = target;
        // A sub-rule names its rule set, not a policy.
        if (copy.ruleAction != RuleAction::SUB_RULE
            && (!copy.ruleTarget || !resolved.contains(copy.ruleTarget->toStdString())))
            continue;
        out.push_back(copy.rawValue().toStdString());
    }
    for (Json& line : lines)
        out.push_back(std::move(line));
    return out;
}

} // namespace

namespace detail {

Json makeRealProfileConfig(MakeRealProfileState s)
{
    Json c = std::move(s.rawConfig);
    // Null counts as an empty map, so the local settings alone still make a configuration.
    if (c.is_null())
        c = Json::object();
    if (!c.is_object())
        throw ConfigTypeError(u"The configuration must be a map, not "_s + kindName(c));
    makeRoom(c, 32);
    const PatchClashConfig& p = s.realPatchConfig;

    settings(c, p);
    tun(c, p.tun);
    c["geodata-loader"] = std::string(enumText(p.geodataLoader));
    snifferPorts(c);
    ensureMap(c, "profile", u"profile"_s);
    // Profile 7 gets "/providers/7/proxies/" and "/providers/7/rules/" below the profiles path,
    // which keeps the files of different profiles and kinds apart.
    const QString base = s.profilesPath + u"/providers/"_s + QString::number(s.profileId);
    placeProviders(c, "proxy-providers", base + u"/proxies/"_s);
    placeProviders(c, "rule-providers", base + u"/rules/"_s);
    // Relies on the ensureMap call above: indexing a text or a list by this key would raise the
    // JSON library's own error instead of a ConfigTypeError.
    c["profile"]["store-selected"] = false;
    c["geox-url"] = toJson(p.geoXUrl);
    // The default applies only when no user agent is set; one set to an empty text is kept.
    c["global-ua"] = p.globalUa.value_or(s.defaultUA).toStdString();
    hosts(c, p.hosts);
    dns(c, s);
    Json rules = ruleLines(c, s);
    if (!s.proxyGroups.isEmpty()) {
        Json groups = Json::array();
        for (const ProxyGroup& g : s.proxyGroups)
            groups.push_back(toJson(g));
        c["proxy-groups"] = std::move(groups);
    }
    c["rules"] = std::move(rules);
    return c;
}

RealProfile makeRealProfileTask(MakeRealProfileState state, const std::function<void(const Json&)>& inspect)
{
    const Json c = makeRealProfileConfig(std::move(state));
    if (inspect)
        inspect(c);
    const std::string text = yaml().encode(c);
    return {QString::fromUtf8(text.data(), qsizetype(text.size())), toMd5(QByteArrayView(text))};
}

} // namespace detail

QCoro::Task<RealProfile> makeRealProfileTask(MakeRealProfileState state, std::function<void(const Json&)> inspect)
{
    // Not a coroutine, so the state can move to the worker (see
    // worker_task.h); what it throws comes back as it was.
    return onWorker([s = std::move(state), inspect = std::move(inspect)]() mutable {
        // Moving the state out is why the lambda is mutable, and it means the lambda can do its
        // work only once. The `detail::` prefix selects the synchronous builder; the plain name
        // would call the enclosing function again.
        return detail::makeRealProfileTask(std::move(s), inspect);
    });
}

} // namespace tovra
