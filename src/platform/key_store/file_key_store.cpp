/*
 * Keeps the named values of keys in a JSON document that is loaded and checked afresh for each
 * operation. Reads look the value up in the loaded document; setValue and removeValue go through
 * setValues, which applies its changes in memory and saves once, only if something changed. Since
 * load refuses a malformed document as a whole, the code after it relies on the shape without
 * checking again. The mutex spans each operation from load to save, for the threads that share the
 * store object; failures surface as KeyStoreError.
 */
#include "platform/key_store/file_key_store.h"

#include "common/file_ext.h"
#include "common/json.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

using namespace Qt::StringLiterals;

namespace tovra::platform {

namespace {
// The document is three objects deep; anything deeper is not ours.
constexpr int maxDepth = 4;

[[noreturn]] void fail(const QString& text) { throw KeyStoreError(text.toStdString()); }

// "Software\\Classes\\x\\" and "Software\Classes\x" name the same key.
QString normalKeyPath(const QString& keyPath)
{
    // Only separators are normalised; the case of the path stays, since findMember ignores it. A
    // path made of backslashes alone ends up empty and is refused.
    const QString path = keyPath.split(u'\\', Qt::SkipEmptyParts).join(u'\\');
    if (path.isEmpty())
        fail(u"key store: empty key path"_s);
    return path;
}

// The member whose name equals `name` regardless of case, else end().
Json::iterator findMember(Json& object, const QString& name)
{
    // JSON lookup by name is case-sensitive, hence the linear scan. The first match wins.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (QString::fromStdString(it.key()).compare(name, Qt::CaseInsensitive) == 0)
            return it;
    return object.end();
}

// The key's member and the value's member in it, when both exist.
std::optional<std::pair<Json::iterator, Json::iterator>> findValue(Json& doc, const QString& keyPath,
                                                                   const QString& name)
{
    // load guarantees that "keys" is present and an object. The iterators returned point into
    // `doc`, so they hold only while it lives and is not changed elsewhere.
    Json& keys = doc["keys"];
    auto key = findMember(keys, keyPath);
    if (key == keys.end())
        return std::nullopt;
    auto entry = findMember(key.value(), name);
    if (entry == key.value().end())
        return std::nullopt;
    return std::pair{key, entry};
}

// Serves load as the validity check and value() as the decoder. An entry must have exactly the two
// members, so an extra one makes it malformed.
std::optional<KeyValue> readValue(const Json& entry)
{
    if (!entry.is_object() || entry.size() != 2 || !entry.contains("type") || !entry.contains("data")
        || !entry["type"].is_string())
        return std::nullopt;
    const auto& type = entry["type"].get_ref<const std::string&>();
    const Json& data = entry["data"];
    if (type == "string" && data.is_string())
        return KeyValue::text(QString::fromStdString(data.get<std::string>()));
    // The number is read as 64 bits before it is narrowed: 4294967295 is the largest accepted, and
    // 4294967296 is refused instead of wrapping to 0. Negative and fractional numbers are not
    // unsigned and fail too.
    if (type == "dword" && data.is_number_unsigned() && data.get<std::uint64_t>() <= 0xFFFFFFFFu)
        return KeyValue::dword(quint32(data.get<std::uint64_t>()));
    if (type == "binary" && data.is_string()) {
        const QByteArray hex = QByteArray::fromStdString(data.get<std::string>());
        // An odd number of digits fails as well: "abc" decodes as if it were "0abc", which does
        // not compare equal. Upper-case digits are accepted.
        const auto decoded = QByteArray::fromHex(hex);
        // fromHex skips what is not hex: a faithful round trip shows there was none.
        if (decoded.toHex() == hex.toLower())
            return KeyValue::binary(decoded);
    }
    return std::nullopt;
}

// The inverse of readValue, whose type names must match these. After two failed tests the variant
// can only hold bytes, so std::get finds them.
Json writeValue(const KeyValue& value)
{
    if (const auto* text = std::get_if<QString>(&value.data))
        return Json{{"type", "string"}, {"data", text->toStdString()}};
    if (const auto* number = std::get_if<quint32>(&value.data))
        return Json{{"type", "dword"}, {"data", *number}};
    return Json{{"type", "binary"}, {"data", std::get<QByteArray>(value.data).toHex().toStdString()}};
}

// The whole store; an empty one when the file does not exist.
Json load(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return Json{{"keys", Json::object()}};
    if (!file.open(QIODevice::ReadOnly))
        fail(u"key store: cannot read %1: %2"_s.arg(path, file.errorString()));
    // Asking for one byte past the limit tells a file of exactly 4194304 bytes, which is accepted,
    // from a larger one, without reading all of the latter.
    const QByteArray bytes = file.read(FileKeyStore::maxFileSize + 1);
    if (bytes.size() > FileKeyStore::maxFileSize)
        fail(u"key store: %1 is larger than %2 bytes"_s.arg(path).arg(FileKeyStore::maxFileSize));
    // A file with nothing but white space counts as an empty store, like an absent one.
    if (bytes.trimmed().isEmpty())
        return Json{{"keys", Json::object()}};
    // Works on the raw bytes ahead of the parse, so a deeply nested document never reaches the
    // parser.
    if (!jsonShapeWithin(bytes, maxDepth))
        fail(u"key store: %1 nests deeper than a key store does"_s.arg(path));
    // The last argument turns parser exceptions off; bad input yields a discarded value, which
    // becomes a KeyStoreError below.
    Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (doc.is_discarded())
        fail(u"key store: %1 is not valid JSON"_s.arg(path));
    if (!doc.is_object() || !doc.contains("keys") || !doc["keys"].is_object())
        fail(u"key store: %1 holds no \"keys\" object"_s.arg(path));
    // Checks each entry, not just the one asked for. One bad entry refuses the file, so a later
    // save cannot write over it.
    for (auto& [key, values] : doc["keys"].items()) {
        if (!values.is_object())
            fail(u"key store: %1: the key \"%2\" is not an object"_s.arg(path, QString::fromStdString(key)));
        for (auto& [name, entry] : values.items())
            if (!readValue(entry))
                fail(u"key store: %1: the value \"%2\" of \"%3\" is not a string, dword or binary value"_s.arg(
                    path, QString::fromStdString(name), QString::fromStdString(key)));
    }
    return doc;
}

void save(const QString& path, const Json& doc)
{
    const QString dir = QFileInfo(path).absolutePath();
    QString error;
    // The folder comes first, since it may not exist yet when the first value is saved.
    if (!makePrivateDirs(dir))
        fail(u"key store: cannot create the folder %1"_s.arg(dir));
    if (!writeFileAtomically(path, QByteArray::fromStdString(doc.dump(2)), &error))
        fail(u"key store: cannot write %1: %2"_s.arg(path, error));
}
} // namespace

FileKeyStore::FileKeyStore(QString path) : path_(std::move(path)) {}

QString FileKeyStore::defaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("TOVRA_REGISTRY_FILE");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/registry.json"_s;
}

std::optional<KeyValue> FileKeyStore::value(const QString& keyPath, const QString& name) const
{
    // Done before locking and loading, so an empty path throws without touching the file.
    const QString path = normalKeyPath(keyPath);
    QMutexLocker lock(&mutex_);
    Json doc = load(path_);
    const auto found = findValue(doc, path, name);
    // A found entry has passed readValue in load already, so an empty result means the value is
    // absent.
    return found ? readValue(found->second.value()) : std::nullopt;
}

namespace {
// Applies one change to the loaded document; true when it changed anything.
bool applyChange(Json& doc, const QString& keyPath, const QString& name, const std::optional<KeyValue>& value)
{
    // Removing an absent value reports no change and so causes no write. After a removal the key's
    // object stays, even if empty.
    if (!value) {
        const auto found = findValue(doc, keyPath, name);
        if (!found)
            return false;
        found->first.value().erase(found->second);
        return true;
    }
    Json& keys = doc["keys"];
    auto key = findMember(keys, keyPath);
    // A missing key is created here; its new object has no entries, so the value is then added and
    // the change reported.
    Json& values = key != keys.end() ? key.value() : (keys[keyPath.toStdString()] = Json::object());
    auto entry = findMember(values, name);
    if (entry != values.end()) {
        // The client sets the same values on every start: rewriting the
        // file (and waiting for the disk) would change nothing.
        if (readValue(entry.value()) == *value)
            return false;
        // Only the content is replaced, so the stored spelling of the name stays: setting "path"
        // where "Path" exists updates "Path" and adds no second member.
        entry.value() = writeValue(*value);
    } else {
        values[name.toStdString()] = writeValue(*value);
    }
    return true;
}
} // namespace

void FileKeyStore::setValue(const QString& keyPath, const QString& name, const KeyValue& value)
{
    setValues(keyPath, {{name, value}});
}

void FileKeyStore::removeValue(const QString& keyPath, const QString& name)
{
    setValues(keyPath, {{name, std::nullopt}});
}

void FileKeyStore::setValues(const QString& keyPath, const QList<ValueChange>& changes)
{
    const QString path = normalKeyPath(keyPath);
    // Held through the save. Otherwise two threads could load the same document, and the later
    // save would drop the other's change.
    QMutexLocker lock(&mutex_);
    Json doc = load(path_);
    bool changed = false;
    // applyChange stands left of the || so that it runs for each change; the other way round, the
    // first real change would short-circuit the rest.
    for (const auto& [name, value] : changes)
        changed = applyChange(doc, path, name, value) || changed;
    if (changed)
        save(path_, doc);
}

KeyStore& keyStore()
{
    // The path is fixed on the first call; changing the environment variable afterwards has no
    // effect.
    static FileKeyStore store(FileKeyStore::defaultPath());
    return store;
}

} // namespace tovra::platform
