#include "models/group_computations.h"

#include "common/string_ext.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <unordered_map>

namespace tovra {
namespace {

// The first group of each name, for repeated look-ups.
class GroupIndex {
public:
    explicit GroupIndex(const QList<Group>& groups)
    {
        byName_.reserve(groups.size());
        for (const Group& g : groups)
            if (!byName_.contains(g.name))
                byName_.insert(g.name, &g);
    }
    const Group* operator()(const QString& name) const { return byName_.value(name, nullptr); }

private:
    QHash<QString, const Group*> byName_;
};

// A text by where its characters lie: equal identities are equal texts, so
// a key computed for one serves every copy of the same text.
struct TextIdentity {
    const QChar* chars;
    qsizetype size;
    bool operator==(const TextIdentity&) const = default;
};
struct TextIdentityHash {
    std::size_t operator()(const TextIdentity& t) const noexcept
    {
        return std::hash<const void*>()(t.chars) ^ std::size_t(t.size);
    }
};

// A single look-up needs no index.
struct LinearFind {
    const QList<Group>& groups;
    const Group* operator()(const QString& name) const
    {
        for (const Group& g : groups)
            if (g.name == name)
                return &g;
        return nullptr;
    }
};

template <class Find>
SelectedProxyState resolve(SelectedProxyState state, const Find& find, const OrderedMap<QString, QString>& selectedMap)
{
    QVarLengthArray<const Group*, 8> visited;
    while (!state.proxyName.isEmpty()) {
        state.group = true;
        const Group* g = find(state.proxyName);
        if (!g || std::find(visited.begin(), visited.end(), g) != visited.end())
            return state;
        visited.append(g);
        const QString next = g->getCurrentSelectedName(selectedMap.value(state.proxyName));
        if (next.isEmpty())
            return state;
        state.proxyName = next;
        state.testUrl = g->testUrl;
    }
    return state;
}

template <class Find>
DelayState delayState(const DelayMap& delayMap, const Find& find, const QString& proxyName,
                      const OrderedMap<QString, QString>& selectedMap, const QString& testUrl)
{
    const SelectedProxyState real = resolve(SelectedProxyState{proxyName, false, std::nullopt}, find, selectedMap);
    const QString url = takeFirstValid(real.testUrl.value_or(QString()), {testUrl});
    qint64 delay = 0;
    if (const auto* byProxy = delayMap.find(url))
        if (const auto* value = byProxy->find(real.proxyName))
            delay = value->value_or(0);
    return DelayState{delay, real.group};
}

} // namespace

SelectedProxyState getRealSelectedProxyState(SelectedProxyState state, const QList<Group>& groups,
                                             const OrderedMap<QString, QString>& selectedMap)
{
    return resolve(std::move(state), LinearFind{groups}, selectedMap);
}

SelectedProxyState computeRealSelectedProxyState(const QString& proxyName, const QList<Group>& groups,
                                                 const OrderedMap<QString, QString>& selectedMap)
{
    return getRealSelectedProxyState(SelectedProxyState{proxyName, false, std::nullopt}, groups, selectedMap);
}

DelayState computeProxyDelayState(const DelayMap& delayMap, const QList<Group>& groups, const QString& proxyName,
                                  const OrderedMap<QString, QString>& selectedMap, const QString& testUrl)
{
    return delayState(delayMap, LinearFind{groups}, proxyName, selectedMap, testUrl);
}

QList<Group> computeSort(const QString& defaultTestUrl, const DelayMap& delayMap, const QList<Group>& groups,
                         const OrderedMap<QString, QString>& selectedMap, ProxiesSortType sortType)
{
    if (sortType == ProxiesSortType::none)
        return groups;

    const GroupIndex index(groups);
    // A proxy's key depends only on its name and the test URL, and most
    // proxies sit in several groups under one shared name text: each name
    // text is resolved once per URL, found again by where its characters are.
    QHash<QString, std::unordered_map<TextIdentity, DelayState, TextIdentityHash>> keysByUrl;
    QList<Group> out;
    out.reserve(groups.size());
    QList<std::pair<DelayState, qsizetype>> keys;
    for (const Group& group : groups) {
        Group sorted = group;
        if (sortType == ProxiesSortType::name) {
            std::stable_sort(sorted.all.begin(), sorted.all.end(),
                             [](const Proxy& a, const Proxy& b) { return a.name < b.name; });
        } else {
            // Each proxy's key is computed once; the functions are pure, so the
            // order is the one a comparison-time resolution would give.
            const QString url = group.testUrl && !group.testUrl->trimmed().isEmpty() ? *group.testUrl : defaultTestUrl;
            auto& known = keysByUrl[url];
            // A proxy that is no group resolves to itself, measured at this
            // group's URL.
            const auto* plainDelays = delayMap.find(url.trimmed());
            keys.clear();
            keys.reserve(group.all.size());
            for (qsizetype i = 0; i < group.all.size(); ++i) {
                const QString& name = group.all[i].name;
                auto [it, added] = known.try_emplace(TextIdentity{name.constData(), name.size()});
                if (added) {
                    if (!name.isEmpty() && !index(name)) {
                        const auto* value = plainDelays ? plainDelays->find(name) : nullptr;
                        it->second = DelayState{value ? value->value_or(0) : 0, true};
                    } else {
                        it->second = delayState(delayMap, index, name, selectedMap, url);
                    }
                }
                keys.append({it->second, i});
            }
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto& a, const auto& b) { return a.first.compareTo(b.first) < 0; });
            QList<Proxy> proxies;
            proxies.reserve(keys.size());
            for (const auto& key : keys)
                proxies.append(group.all[key.second]);
            sorted.all = std::move(proxies);
        }
        out.append(std::move(sorted));
    }
    return out;
}

} // namespace tovra
