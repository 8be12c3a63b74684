/*
 * Converts a JSON tree to nested variants by recursion, one level of objects or arrays per call.
 */
#include "views/record_variant.h"

namespace tovra {

QVariant jsonToVariant(const Json& j)
{
    switch (j.type()) {
    case Json::value_t::object: {
        QVariantMap out;
        for (const auto& [key, value] : j.items())
            out.insert(QString::fromStdString(key), jsonToVariant(value));
        return out;
    }
    case Json::value_t::array: {
        QVariantList out;
        out.reserve(qsizetype(j.size()));
        for (const auto& value : j)
            out.append(jsonToVariant(value));
        return out;
    }
    case Json::value_t::string:
        return QString::fromStdString(j.get_ref<const std::string&>());
    case Json::value_t::boolean:
        return j.get<bool>();
    // Signed and unsigned stay apart, so values above the signed 64-bit maximum are not wrapped.
    case Json::value_t::number_integer:
        return qint64(j.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return quint64(j.get<std::uint64_t>());
    case Json::value_t::number_float:
        return j.get<double>();
    // Null ends up here, as do binary and discarded values; each gives an invalid variant.
    default:
        return QVariant();
    }
}

} // namespace tovra
