/*
 * Keeps the records of several FakeStores in one JSON file, keyed by account e-mail. load() checks
 * the whole file before it touches a store and moves a refused file aside; keep() has each store's
 * change write the file anew. Call load() before changes can be saved, because a save replaces the
 * file with what the stores hold at that moment.
 */
#include "demo_records.h"

#include "fake_store.h"

#include <QFile>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <memory>

namespace tovra::fake {

using Json = nlohmann::ordered_json;

// The stores are not owned and must outlive this object's use of them.
DemoRecords::DemoRecords(QString path, QList<std::pair<QString, FakeStore*>> stores)
    : path_(std::move(path)), stores_(std::move(stores))
{}

std::optional<QString> DemoRecords::load()
{
    std::optional<QString> refused = read();
    if (!refused)
        return std::nullopt;
    // Kept for a look, out of the way of the records written from now on.
    const QString aside = path_ + QStringLiteral(".refused");
    // QFile::rename() does not overwrite, so an earlier refused file has to go first; only the
    // latest is kept.
    QFile::remove(aside);
    QFile::rename(path_, aside);
    return refused;
}

std::optional<QString> DemoRecords::read()
{
    QFile file(path_);
    // No file yet is a first start, not a fault: the stores stay as they were set up.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot be read: %1").arg(file.errorString());
    if (file.size() > maxFileBytes)
        return QStringLiteral("larger than %1 bytes").arg(maxFileBytes);
    // One byte more than allowed, so that a file that grew after the size check is noticed instead
    // of being cut off at the limit.
    const QByteArray text = file.read(maxFileBytes + 1);
    if (text.size() > maxFileBytes)
        return QStringLiteral("larger than %1 bytes").arg(maxFileBytes);
    // The accounts' records are checked by their stores; the file adds two
    // objects around them.
    if (jsonNestingDepth(text) > FakeStore::maxRecordsDepth + 2)
        return QStringLiteral("nested deeper than %1").arg(FakeStore::maxRecordsDepth + 2);
    const Json json = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (!json.is_object() || !json.contains("accounts") || !json["accounts"].is_object())
        return QStringLiteral("not an object with \"accounts\"");
    const Json& accounts = json["accounts"];
    QList<QByteArray> records;
    for (const auto& [email, store] : stores_) {
        // Each store needs its records here. Accounts in the file that have no store are ignored,
        // and the next save drops them.
        const auto it = accounts.find(email.toStdString());
        if (it == accounts.end())
            return QStringLiteral("no records of %1").arg(email);
        records.append(QByteArray::fromStdString(it->dump()));
    }
    // All or none: each is tried on a store of its own first.
    for (qsizetype i = 0; i < records.size(); ++i) {
        // A fresh store takes the records first, so a fault in the second account's cannot leave
        // the first one already restored.
        FakeStore trial;
        if (const std::optional<QString> fault = trial.restore(records[i]))
            return stores_[i].first + QStringLiteral(": ") + *fault;
    }
    // The same bytes have just passed on a trial store, so the result is not looked at again.
    for (qsizetype i = 0; i < records.size(); ++i)
        stores_[i].second->restore(records[i]);
    return std::nullopt;
}

std::optional<QString> DemoRecords::save() const
{
    Json accounts = Json::object();
    for (const auto& [email, store] : stores_)
        accounts[email.toStdString()] = Json::parse(store->records().toStdString());
    const QByteArray text = QByteArray::fromStdString(Json{{"accounts", accounts}}.dump(1));
    // QSaveFile writes beside the target and replaces it only on commit(), so a failure at any
    // step leaves the previous file whole. The permissions are set before the text is written.
    QSaveFile file(path_);
    // The user's alone, as the client's home beside it.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(text) != text.size() || !file.commit())
        return QStringLiteral("cannot be written: %1").arg(file.errorString());
    return std::nullopt;
}

void DemoRecords::keep(std::function<void(const QString&)> failed)
{
    // A change in one store writes the records of all. The callbacks hold `this`, so this object
    // must neither move nor go away while a store can still change.
    for (const auto& [email, store] : stores_)
        store->onChanged([this, failed] {
            if (const std::optional<QString> fault = save())
                failed(*fault);
        });
}

} // namespace tovra::fake
