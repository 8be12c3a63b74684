/*
 * Readers for fields whose JSON differs from the member: rule lines become Rule records, and
 * objects shrink to their key names.
 */
#include "models/clash_config.h"

namespace tovra {

QList<Rule> ClashConfig::genRules(const Json& lines)
{
    if (!lines.is_array())
        throw JsonReadError("Expected a list of rule lines, got " + std::string(lines.type_name()));
    QList<Rule> out;
    out.reserve(qsizetype(lines.size()));
    for (const auto& line : lines) {
        const QString text = JsonCodec<QString>::read(line);
        try {
            out.append(Rule::parse(text));
        } catch (const std::invalid_argument& e) {
            // Translated so that a bad line fails like other unreadable JSON.
            throw JsonReadError(e.what());
        }
    }
    return out;
}

QList<QString> ClashConfig::genList(const Json& object)
{
    if (!object.is_object())
        throw JsonReadError("Expected an object, got " + std::string(object.type_name()));
    QList<QString> out;
    out.reserve(qsizetype(object.size()));
    // Values are ignored: {"a": {}, "b": null} gives "a" and "b".
    for (const auto& [key, value] : object.items())
        out.append(QString::fromStdString(key));
    return out;
}

} // namespace tovra
