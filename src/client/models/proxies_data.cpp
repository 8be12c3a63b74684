#include "models/proxies_data.h"

#include <QHash>

namespace tovra {

QList<Group> ProxiesData::groups() const
{
    const QStringList& groupTypes = groupTypeValueList();
    // Each member is read once, however many groups list it.
    QHash<QString, Proxy> members;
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

        // Read the group without its member names, then add the members.
        Json head = Json::object();
        for (auto it = object->begin(); it != object->end(); ++it)
            if (it.key() != "all")
                head[it.key()] = it.value();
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
