/*
 * Turns the core's reply into a map of raw JSON objects plus a list of names, and from those into
 * typed groups. take() checks the outer shape and moves the objects in without looking inside
 * them. groups() then walks the name list, keeps the entries with a group type and resolves their
 * member names through the same map. A malformed group or member therefore shows up in groups(),
 * not in take().
 */
#include "models/proxies_data.h"

#include <QHash>

namespace tovra {

ProxiesData ProxiesData::take(Json&& data)
{
    if (!data.is_object())
        throw JsonReadError(std::string("Expected an object, got ") + data.type_name());
    // A key that holds null counts as missing, just like an absent one.
    auto required = [&](const char* key) -> Json& {
        auto it = data.find(key);
        if (it == data.end() || it->is_null())
            throw JsonReadError(std::string("Required key is missing: ") + key);
        return *it;
    };
    Json& proxies = required("proxies");
    Json& all = required("all");
    if (!proxies.is_object())
        throw JsonReadError(std::string("Expected an object, got ") + proxies.type_name());
    ProxiesData out;
    out.all = JsonCodec<QList<QString>>::read(all);
    // This leaves the values under "proxies" in the caller's reply moved from, so the reply must
    // not be read again.
    for (auto& [name, object] : proxies.items())
        out.proxies.insert(QString::fromStdString(name), std::move(object));
    return out;
}

QList<Group> ProxiesData::groups() const
{
    const QStringList& groupTypes = groupTypeValueList();
    // Each member is read once, however many groups list it.
    QHash<QString, Proxy> members;
    // The returned pointer leads into the hash, and a later insert may move its entries, so copy
    // the proxy before asking for the next one, as the loop below does.
    auto member = [&](const QString& name) -> const Proxy* {
        auto it = members.constFind(name);
        if (it != members.cend())
            return &*it;
        const Json* object = proxies.find(name);
        if (!object)
            return nullptr;
        return &*members.insert(name, fromJson<Proxy>(*object));
    };

    QList<Group> out;
    for (const QString& name : all) {
        const Json* object = proxies.find(name);
        if (!object || !object->is_object())
            continue;
        auto type = object->find("type");
        if (type == object->end() || !type->is_string()
            || !groupTypes.contains(QString::fromStdString(type->get_ref<const std::string&>())))
            continue;

        // Read the group without its member names (and without the parts of
        // the core's object that a Group does not keep), then add the members.
        Json head = Json::object();
        for (const char* key : {"type", "now", "hidden", "testUrl", "icon", "name"})
            if (auto it = object->find(key); it != object->end())
                head[key] = *it;
        Group group = fromJson<Group>(head);
        auto names = object->find("all");
        if (names != object->end() && !names->is_null()) {
            const auto list = JsonCodec<QList<QString>>::read(*names);
            group.all.reserve(list.size());
            for (const QString& m : list)
                if (const Proxy* p = member(m))
                    group.all.append(*p);
        }
        out.append(std::move(group));
    }
    return out;
}

} // namespace tovra
