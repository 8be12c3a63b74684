/*
 * Keeps the settings of a proxy chain, merges the chain into a raw configuration and reports what
 * became of it. The chain is an exit proxy dialled through an entry proxy the profile already has,
 * a group holding only that exit, and a final rule that points at the group. The store keeps the
 * password in protected storage and the rest in the preferences. Merging takes out earlier exit
 * and group entries before it adds new ones, and a later check on the finished configuration tells
 * whether the group is still there and the first final rule still leads to it.
 */
#include "profile_config/tovra_chain.h"

#include "preferences/preferences.h"
#include "common/preferences_store.h"
#include "platform/protected_storage/protected_storage.h"
#include "profile_config/scrambled_text.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace tovra {

namespace {

using namespace Qt::Literals::StringLiterals;

constexpr unsigned char legacyKey = 0x5A;

const QString enabledKey = u"tovra_chain_enabled"_s;
const QString protocolKey = u"tovra_chain_protocol"_s;
const QString entryKey = u"tovra_chain_entry"_s;
const QString serverKey = u"tovra_chain_server"_s;
const QString portKey = u"tovra_chain_port"_s;
const QString usernameKey = u"tovra_chain_username"_s;
const QString passwordKey = u"tovra_chain_password"_s;

bool blank(const std::optional<QString>& s) { return !s || s->trimmed().isEmpty(); }

bool validPort(const std::optional<qint64>& p) { return p && *p >= 1 && *p <= 65535; }

// Callers looking for a single name pass it twice. An entry that is no map, or has no text as its
// name, does not match.
bool nameIn(const Json& item, const std::string& a, const std::string& b)
{
    if (!item.is_object())
        return false;
    auto it = item.find("name");
    return it != item.end() && it->is_string() && (*it == a || *it == b);
}

// Keeps the order of what remains. `list` must be an array, as get_ref throws otherwise, and
// iterators into it are void afterwards.
template <class Pred>
void eraseIf(Json& list, Pred pred)
{
    auto& items = list.get_ref<Json::array_t&>();
    items.erase(std::remove_if(items.begin(), items.end(), pred), items.end());
}

// From "DOMAIN,a.com,DIRECT" this takes "DOMAIN", or "DIRECT" when `last` is set. A rule without a
// comma is returned whole.
QString field(const QString& rule, bool last)
{
    const qsizetype comma = last ? rule.lastIndexOf(u',') : rule.indexOf(u',');
    if (comma < 0)
        return rule.trimmed();
    return (last ? rule.mid(comma + 1) : rule.left(comma)).trimmed();
}

void removeChainRules(Json& raw, const QString& group, const QString& legacyGroup)
{
    auto rules = raw.find("rules");
    if (rules == raw.end() || !rules->is_array())
        return;
    // A rule can name a group only if the group's bytes stand in it: the
    // tens of thousands of other rules are not decoded to be looked at.
    const std::string groupBytes = group.toStdString();
    const std::string legacyBytes = legacyGroup.toStdString();
    eraseIf(*rules, [&](const Json& r) {
        if (!r.is_string())
            return false;
        const std::string& text = r.get_ref<const std::string&>();
        if (text.find(groupBytes) == std::string::npos && text.find(legacyBytes) == std::string::npos)
            return false;
        // The byte search is only a first sieve: a group name that stands inside a domain passes
        // it, but the rule stays because its last field is another policy.
        const QString last = field(QString::fromStdString(text), true);
        return last == group || last == legacyGroup;
    });
}

// Makes the last MATCH rule lead to the chain's group, or appends one if there is none. An earlier
// MATCH rule is left alone and still wins in the core, which tovraChainStateInConfig then reports.
void pointFinalRule(Json& raw, const QString& group, const QString& legacyGroup)
{
    const std::string matchChain = "MATCH," + group.toStdString();
    auto rules = raw.find("rules");
    if (rules == raw.end() || !rules->is_array()) {
        raw["rules"] = Json::array({matchChain});
        return;
    }
    // This shrinks the array inside "rules" but adds no key to `raw`, so the `rules` iterator
    // stays valid.
    removeChainRules(raw, group, legacyGroup);
    for (auto it = rules->rbegin(); it != rules->rend(); ++it) {
        if (it->is_string() && field(QString::fromStdString(it->get<std::string>()), false).toUpper() == u"MATCH"_s) {
            *it = matchChain;
            return;
        }
    }
    rules->push_back(matchChain);
}

// The target of a rule whose first field is MATCH (in any case, blanks
// around it), read from the bytes: the tens of thousands of other rules are
// not decoded. None for any other rule.
std::optional<QString> finalRuleTarget(const std::string& rule)
{
    constexpr std::string_view match = "MATCH";
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t at = 0;
    while (at < rule.size() && isBlank(rule[at]))
        ++at;
    // `at` never exceeds the size, so the subtraction cannot wrap, and the test keeps the five
    // reads below within the text.
    if (rule.size() - at < match.size())
        return std::nullopt;
    // Clearing bit 0x20 turns an ASCII lower-case letter into its capital: 'm' is 0x6D and becomes
    // 0x4D, 'M'.
    for (char m : match)
        if ((rule[at++] & ~0x20) != m)
            return std::nullopt;
    while (at < rule.size() && isBlank(rule[at]))
        ++at;
    // Refuses a longer word that merely begins with MATCH. A bare "MATCH" goes on and yields an
    // empty target, which is still a final rule to the caller.
    if (at < rule.size() && rule[at] != ',')
        return std::nullopt;
    // For "MATCH,DIRECT,x" `at` is 5, so the target runs from 6 up to the comma at 12. Both ends
    // are clamped because `at` + 1 can lie past the end and find may return npos.
    const std::size_t start = std::min(at + 1, rule.size());
    const std::size_t end = std::min(rule.find(',', start), rule.size());
    return QString::fromUtf8(rule.data() + start, qsizetype(end - start)).trimmed();
}

// Call this only for settings that are ready(): entry, server and port are dereferenced unchecked.
// The core reaches this proxy through the one named in "dialer-proxy".
Json exitProxy(const TovraChainSettings& s)
{
    Json p = Json::object();
    p["name"] = tovraChainExitName.toStdString();
    p["type"] = std::string(enumText(s.protocol));
    p["server"] = s.server->trimmed().toStdString();
    p["port"] = *s.port;
    p["dialer-proxy"] = s.entry->trimmed().toStdString();
    p["hidden"] = true;
    if (s.protocol == TovraChainProtocol::socks5)
        p["udp"] = true;
    if (const QString user = s.username.value_or(QString()).trimmed(); !user.isEmpty())
        p["username"] = user.toStdString();
    // Unlike the user name, the password is not trimmed, since blanks may belong to it.
    if (s.password && !s.password->isEmpty())
        p["password"] = s.password->toStdString();
    return p;
}

} // namespace

bool TovraChainSettings::hasExit() const { return !blank(server) && validPort(port); }

// User name and password are not required, as a proxy may work without them.
bool TovraChainSettings::ready() const { return enabled && !blank(entry) && hasExit(); }

// An absent argument means "keep", so the entry cannot be reset to absent this way; an empty text
// has the same effect on ready().
TovraChainSettings TovraChainSettings::copyWith(std::optional<bool> newEnabled, std::optional<QString> newEntry) const
{
    TovraChainSettings out = *this;
    if (newEnabled)
        out.enabled = *newEnabled;
    if (newEntry)
        out.entry = std::move(newEntry);
    return out;
}

// Brings settings into the form they are saved and compared in: texts trimmed, blank ones dropped,
// and a port such as 70000 turned into none.
TovraChainSettings TovraChainSettings::stored() const
{
    const auto text = [](const std::optional<QString>& v) {
        return blank(v) ? std::nullopt : std::optional<QString>(v->trimmed());
    };
    TovraChainSettings out = *this;
    out.entry = text(entry);
    out.server = text(server);
    out.port = validPort(port) ? port : std::nullopt;
    out.username = text(username);
    out.password = password && !password->isEmpty() ? password : std::nullopt;
    return out;
}

TovraChainState tovraChainStateFor(const std::optional<TovraChainInCore>& inCore, const TovraChainSettings& saved)
{
    if (!saved.enabled)
        return TovraChainState::off;
    if (!saved.ready())
        return TovraChainState::incomplete;
    // Both sides are compared in stored form, so a stray blank around the server does not make the
    // chain look unsent.
    if (!inCore || inCore->settings.stored() != saved.stored())
        return TovraChainState::unsent;
    return inCore->state;
}

QString tovraChainLegacyExitName()
{
    return unscramble({0x0E, 0x35, 0x2C, 0x28, 0x3B, 0x1F, 0x22, 0x33, 0x2E}, legacyKey);
}

QString tovraChainLegacyGroupName()
{
    return unscramble({0x0E, 0x35, 0x2C, 0x28, 0x3B, 0x19, 0x32, 0x3B, 0x33, 0x34}, legacyKey);
}

TovraChainStore::TovraChainStore(PreferencesStore* prefs, platform::ProtectedStorage& secrets)
    : prefs_(prefs), secrets_(secrets)
{}

// Loading can also write, because it moves a password left in the preferences to protected
// storage. Without preferences the defaults come back.
TovraChainSettings TovraChainStore::load()
{
    TovraChainSettings s;
    if (!prefs_)
        return s;
    s.enabled = prefs_->getBool(enabledKey).value_or(false);
    // Any value other than "http", a missing one included, is read as socks5.
    s.protocol = prefs_->getString(protocolKey) == u"http"_s ? TovraChainProtocol::http : TovraChainProtocol::socks5;
    s.entry = prefs_->getString(entryKey);
    s.server = prefs_->getString(serverKey);
    s.port = prefs_->getInt(portKey);
    s.username = prefs_->getString(usernameKey);

    std::optional<QByteArray> secret = secrets_.get(passwordKey);
    if (prefs_->contains(passwordKey)) {
        // An older layout kept the password in the plain preferences.
        const QString legacy = prefs_->getString(passwordKey).value_or(QString());
        // A password already in protected storage wins over the plain copy, and an empty copy has
        // nothing to move. In either case, or after a successful put, the plain copy goes; if the
        // put fails it stays, so the password is not lost.
        bool moved = secret.has_value() || legacy.isEmpty();
        if (!moved && secrets_.put(passwordKey, legacy.toUtf8())) {
            secret = legacy.toUtf8();
            moved = true;
        }
        if (moved)
            prefs_->remove(passwordKey);
        else
            secret = legacy.toUtf8(); // could not move it this time; still usable
    }
    if (secret)
        s.password = QString::fromUtf8(*secret);
    return s;
}

bool TovraChainStore::save(const TovraChainSettings& settings)
{
    if (!prefs_)
        return false;
    const TovraChainSettings s = settings.stored();
    const auto text = [&](const QString& key, const std::optional<QString>& v) {
        return v ? prefs_->setString(key, *v) : prefs_->remove(key);
    };
    bool ok = prefs_->setBool(enabledKey, s.enabled);
    // The call stands before `&& ok` on each of these lines, so a failed write does not skip the
    // later ones. A false result can therefore mean that part of the settings was saved.
    ok = prefs_->setString(protocolKey, QString::fromLatin1(enumText(s.protocol))) && ok;
    ok = text(entryKey, s.entry) && ok;
    ok = text(serverKey, s.server) && ok;
    ok = (s.port ? prefs_->setInt(portKey, *s.port) : prefs_->remove(portKey)) && ok;
    ok = text(usernameKey, s.username) && ok;
    if (s.password)
        ok = secrets_.put(passwordKey, s.password->toUtf8()) && ok;
    else
        ok = secrets_.remove(passwordKey) && ok;
    // A plain copy left behind would be picked up by the next load when protected storage holds no
    // password, bringing back one the user had cleared.
    if (prefs_->contains(passwordKey))
        ok = prefs_->remove(passwordKey) && ok;
    return ok;
}

TovraChainSettings loadTovraChainSettings()
{
    return TovraChainStore(preferencesStore(), platform::protectedStorage()).load();
}

bool saveTovraChainSettings(const TovraChainSettings& settings)
{
    return TovraChainStore(preferencesStore(), platform::protectedStorage()).save(settings);
}

TovraChainState applyTovraChainToRawConfig(Json& raw, const TovraChainSettings& s)
{
    // Used only where ready() is false: a chain that is switched on but lacks a detail is
    // incomplete, otherwise it is off.
    const TovraChainState notReady = s.enabled ? TovraChainState::incomplete : TovraChainState::off;
    if (!raw.is_object())
        return s.ready() ? TovraChainState::entryMissing : notReady;
    const QString legacyGroup = tovraChainLegacyGroupName();
    const std::string exitName = tovraChainExitName.toStdString();
    const std::string groupName = tovraChainGroupName.toStdString();
    const std::string legacyExitName = tovraChainLegacyExitName().toStdString();
    const std::string legacyGroupName = legacyGroup.toStdString();

    auto proxiesIt = raw.find("proxies");
    Json* proxies = proxiesIt != raw.end() && proxiesIt->is_array() ? &*proxiesIt : nullptr;
    if (proxies)
        eraseIf(*proxies, [&](const Json& p) { return nameIn(p, exitName, legacyExitName); });
    auto groupsIt = raw.find("proxy-groups");
    if (groupsIt == raw.end() || !groupsIt->is_array())
        return s.ready() ? TovraChainState::noGroups : notReady;
    Json& groups = *groupsIt;
    eraseIf(groups, [&](const Json& g) { return nameIn(g, groupName, legacyGroupName); });

    const std::string entry = s.entry.value_or(QString()).trimmed().toStdString();
    // The chain's own exit was taken out above, so naming it as the entry counts as missing and
    // the exit can never dial through itself.
    const bool entryPresent = proxies && std::any_of(proxies->begin(), proxies->end(), [&](const Json& p) {
                                  return nameIn(p, entry, entry);
                              });
    if (s.ready() && entryPresent) {
        proxies->push_back(exitProxy(s));
        for (Json& g : groups) {
            if (!g.is_object() || g.value("type", Json()) != "select")
                continue;
            auto members = g.find("proxies");
            if (members == g.end() || !members->is_array())
                continue;
            // Erasing before inserting keeps the group from being listed twice when the merge runs
            // again on the same map. It goes first because a select group starts on its first
            // member.
            eraseIf(*members, [&](const Json& m) { return m == groupName; });
            members->insert(members->begin(), groupName);
        }
        // Added after the loop, since the chain's group is a select group too and would otherwise
        // be given itself as a member.
        groups.push_back(
            {{"name", groupName}, {"type", "select"}, {"proxies", Json::array({exitName})}, {"hidden", true}});
        // This may add "rules" to `raw` and so move its other values; `groups` and `proxies` must
        // not be used after it.
        pointFinalRule(raw, tovraChainGroupName, legacyGroup);
        return TovraChainState::applied;
    }
    // The chain's group is gone at this point, so rules and member lists that name it have to go
    // as well: the core refuses a configuration with an unresolved policy.
    removeChainRules(raw, tovraChainGroupName, legacyGroup);
    for (Json& g : groups) {
        if (!g.is_object())
            continue;
        auto members = g.find("proxies");
        if (members != g.end() && members->is_array())
            eraseIf(*members, [&](const Json& m) { return m == groupName || m == legacyGroupName; });
    }
    if (!s.ready())
        return notReady;
    // A group's members are chosen by the core as it runs (by hand, by
    // delay, by load), so no single proxy stands for it at set-up.
    const bool entryIsGroup =
        std::any_of(groups.begin(), groups.end(), [&](const Json& g) { return nameIn(g, entry, entry); });
    return entryIsGroup ? TovraChainState::entryIsGroup : TovraChainState::entryMissing;
}

TovraChainState tovraChainStateInConfig(const Json& config, TovraChainState merged, bool ownGroups, bool ownRules)
{
    // Only a chain that was merged can have been displaced since; every other state already tells
    // why there is none.
    if (merged != TovraChainState::applied || !config.is_object())
        return merged;
    const std::string groupName = tovraChainGroupName.toStdString();
    const auto groups = config.find("proxy-groups");
    const bool groupThere =
        groups != config.end() && groups->is_array()
        && std::any_of(groups->begin(), groups->end(), [&](const Json& g) { return nameIn(g, groupName, groupName); });
    if (!groupThere)
        return ownGroups ? TovraChainState::ownGroups : TovraChainState::noGroups;
    // The core stops at the first final rule: whatever follows it is never
    // reached.
    std::optional<QString> target;
    if (const auto rules = config.find("rules"); rules != config.end() && rules->is_array()) {
        for (const Json& r : *rules) {
            // The assignment in the condition ends the loop at the first MATCH rule, whatever its
            // target. With "MATCH,DIRECT" ahead of the chain's own rule the target is DIRECT, so
            // the chain does not count as applied.
            if (r.is_string() && (target = finalRuleTarget(r.get_ref<const std::string&>())))
                break;
        }
    }
    if (target == tovraChainGroupName)
        return TovraChainState::applied;
    return ownRules ? TovraChainState::ownRules : TovraChainState::finalRuleAhead;
}

} // namespace tovra
