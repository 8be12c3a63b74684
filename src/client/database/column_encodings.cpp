/*
 * Turns lists, sets and maps of texts into JSON text for one column and back. Writing builds a
 * Json value and dumps it; reading parses the text, checks the outer shape and then each element.
 * Anything that does not fit ends in badStoredValue(), which throws, so a reader never returns a
 * partly filled result.
 */
#include "database/column_encodings.h"

#include "common/json.h"

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

Json parseStored(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // With exceptions off, the parser reports bad input, empty text included, as a discarded
    // value, which the next check turns into a SqlReadException.
    Json j = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (j.is_discarded())
        detail::badStoredValue(u"Stored text is not JSON: "_s + text.left(60));
    return j;
}

QString dumpStored(const Json& j) { return QString::fromStdString(j.dump()); }

QString storedText(const Json& j)
{
    // A number or null is refused, not converted: a stored ["a", 1] fails as a whole at its second
    // element.
    if (!j.is_string())
        detail::badStoredValue(u"Expected a text in stored JSON, got "_s + QString::fromUtf8(j.type_name()));
    return QString::fromStdString(j.get_ref<const std::string&>());
}

Json textArray(const QList<QString>& list)
{
    Json out = Json::array();
    for (const auto& s : list)
        out.push_back(s.toStdString());
    return out;
}

// Hands back the same reference, so the argument must outlive its use.
const Json& expectArray(const Json& j)
{
    if (!j.is_array())
        detail::badStoredValue(u"Expected a JSON array, got "_s + QString::fromUtf8(j.type_name()));
    return j;
}

} // namespace

namespace detail {

void badStoredValue(const QString& what) { throw SqlReadException(what.toStdString()); }

// The instant down to the whole millisecond, then whole seconds with the
// remainder dropped.
qint64 dateTimeToSeconds(const QDateTime& t) { return t.toMSecsSinceEpoch() / 1000; }

// Parts of a second are lost on the way: 1999 ms is stored as 1 and comes back as 1000 ms.
QDateTime dateTimeFromSeconds(qint64 seconds) { return QDateTime::fromMSecsSinceEpoch(seconds * 1000); }

} // namespace detail

QString StringListConverter::toSql(const QList<QString>& list) { return dumpStored(textArray(list)); }

QList<QString> StringListConverter::fromSql(const QString& text)
{
    const Json j = parseStored(text);
    QList<QString> out;
    out.reserve(qsizetype(expectArray(j).size()));
    for (const auto& e : j)
        out.append(storedText(e));
    return out;
}

QString StringSetConverter::toSql(const OrderedSet<QString>& set) { return dumpStored(textArray(set.values())); }

OrderedSet<QString> StringSetConverter::fromSql(const QString& text)
{
    const Json j = parseStored(text);
    OrderedSet<QString> out;
    for (const auto& e : expectArray(j))
        out.insert(storedText(e));
    return out;
}

QString StringMapConverter::toSql(const OrderedMap<QString, QString>& map)
{
    Json out = Json::object();
    map.forEach([&](const QString& k, const QString& v) { out[k.toStdString()] = v.toStdString(); });
    return dumpStored(out);
}

OrderedMap<QString, QString> StringMapConverter::fromSql(const QString& text)
{
    const Json j = parseStored(text);
    // items() would also walk an array, with the indexes as keys, so the shape is checked first.
    if (!j.is_object())
        detail::badStoredValue(u"Expected a JSON object, got "_s + QString::fromUtf8(j.type_name()));
    OrderedMap<QString, QString> out;
    for (const auto& [k, v] : j.items())
        out.insert(QString::fromStdString(k), storedText(v));
    return out;
}

} // namespace tovra
