/*
 * Keeps the whole preferences document in memory and serves reads from it. Each change edits a
 * copy, hands it to write, and makes it the current document only after that succeeds, so a failed
 * save leaves memory as it was. Getters go through find, and setters of single values meet in set.
 * Nothing here locks, so calls from several threads need outside ordering.
 */
#include "common/preferences_store.h"

#include "common/file_ext.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {
[[noreturn]] void wrongKind(const QString& key, const char* expected)
{
    throw PreferencesError("The preference " + key.toStdString() + " is not " + expected);
}
} // namespace

std::unique_ptr<PreferencesStore> PreferencesStore::open(const QString& path, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return std::unique_ptr<PreferencesStore>();
    };
    // A writer killed between creating its temporary file and the rename
    // leaves that file beside ours; nothing else would ever remove it.
    const QFileInfo info(path);
    // The name is escaped because it goes into a pattern, where a plain dot would match any
    // character.
    removeAtomicWriteLeftovers(info.absolutePath(), QRegularExpression::escape(info.fileName()));
    QFile file(path);
    // The preferences file is not created here; it first appears with the first successful change.
    if (!file.exists())
        return std::unique_ptr<PreferencesStore>(new PreferencesStore(path, Json::object()));
    if (!file.open(QIODevice::ReadOnly))
        return fail(u"cannot read %1: %2"_s.arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    // With exceptions off, bad JSON comes back as a discarded value, so it is reported through
    // error like an unreadable file.
    Json values = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (values.is_discarded() || !values.is_object())
        return fail(u"%1 holds no JSON object"_s.arg(path));
    return std::unique_ptr<PreferencesStore>(new PreferencesStore(path, std::move(values)));
}

PreferencesStore::PreferencesStore(QString path, Json values) : path_(std::move(path)), values_(std::move(values)) {}

// The pointer leads into values_ and is good only until the next change replaces that document.
const Json* PreferencesStore::find(const QString& key) const
{
    auto it = values_.find(key.toStdString());
    return it == values_.end() ? nullptr : &*it;
}

bool PreferencesStore::contains(const QString& key) const { return find(key) != nullptr; }

QStringList PreferencesStore::keys() const
{
    QStringList out;
    for (const auto& [k, v] : values_.items())
        out.append(QString::fromStdString(k));
    return out;
}

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongKind(key, "a text");
    return QString::fromStdString(v->get_ref<const std::string&>());
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    // The library counts unsigned numbers as integers too, so values above INT64_MAX are refused
    // here rather than converted to a wrong qint64.
    if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        wrongKind(key, "an integer");
    return v->get<qint64>();
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->is_boolean())
        wrongKind(key, "a boolean");
    return v->get<bool>();
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const
{
    const Json* v = find(key);
    if (!v)
        return std::nullopt;
    if (!v->is_array())
        wrongKind(key, "a text list");
    QStringList out;
    for (const auto& e : *v) {
        // One element of another kind fails the whole list; no partial list is returned.
        if (!e.is_string())
            wrongKind(key, "a text list");
        out.append(QString::fromStdString(e.get_ref<const std::string&>()));
    }
    return out;
}

bool PreferencesStore::set(const QString& key, Json value)
{
    Json next = values_;
    // A known key keeps its place in the document, a new one goes to the end.
    next[key.toStdString()] = std::move(value);
    if (!write(next))
        return false;
    values_ = std::move(next);
    return true;
}

bool PreferencesStore::setString(const QString& key, const QString& value) { return set(key, value.toStdString()); }

bool PreferencesStore::setInt(const QString& key, qint64 value) { return set(key, value); }

bool PreferencesStore::setBool(const QString& key, bool value) { return set(key, value); }

bool PreferencesStore::setStringList(const QString& key, const QStringList& value)
{
    // Starting from an explicit array makes an empty list store as [], which getStringList
    // accepts; a default-made value would be null.
    Json list = Json::array();
    for (const auto& s : value)
        list.push_back(s.toStdString());
    return set(key, std::move(list));
}

bool PreferencesStore::remove(const QString& key)
{
    // An absent key counts as removed, so the file is not rewritten.
    if (!contains(key))
        return true;
    Json next = values_;
    next.erase(key.toStdString());
    if (!write(next))
        return false;
    values_ = std::move(next);
    return true;
}

bool PreferencesStore::apply(const PreferencesChanges& changes)
{
    Json next = values_;
    for (const auto& [key, value] : changes.set)
        next[key.toStdString()] = value;
    // Removals run after the sets, so a key named in both ends up absent; erasing an unknown key
    // does nothing.
    for (const auto& key : changes.remove)
        next.erase(key.toStdString());
    if (!write(next))
        return false;
    values_ = std::move(next);
    return true;
}

bool PreferencesStore::write(const Json& values)
{
    // Texts from outside may hold invalid UTF-8 only if a caller put it there;
    // replace rather than throw, so a save never tears the process down.
    const std::string text = values.dump(-1, ' ', false, Json::error_handler_t::replace);
    QString error;
    // The directory comes first, since the temporary file is made beside the target; if that step
    // fails, no write is tried.
    if (!makePrivateDirs(QFileInfo(path_).absolutePath())
        || !writeFileAtomically(path_, QByteArray::fromStdString(text), &error)) {
        qWarning().noquote() << "preferences: cannot write" << path_ << ":" << error;
        return false;
    }
    return true;
}

} // namespace tovra
