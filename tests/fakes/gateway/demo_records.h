#pragma once
// The demo gateway's records of every account, kept in one file between runs
// so that the service keeps what the client's kept session remembers: the
// orders bought and cancelled, the money moved, the invite codes, the day's
// check-in and the password. The file is
// {"accounts": {"<e-mail>": <that account's store records>, ...}}, written
// whole to a new file renamed over the last one after every change, and read
// at start: a file that is too large or not records of this form within
// their bounds is set aside and the demo starts afresh, saying why.
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tovra::fake {

class FakeStore;

class DemoRecords {
public:
    static constexpr qsizetype maxFileBytes = 4 * 1024 * 1024;

    // The stores by their account's e-mail; they outlive this.
    DemoRecords(QString path, QList<std::pair<QString, FakeStore*>> stores);

    // Reads the file into the stores, all of them or none; no file is
    // nothing to read. When the file is not taken, it is moved to
    // "<path>.refused" and the reason returned.
    std::optional<QString> load();
    // Writes the file now; the reason when it could not be written.
    std::optional<QString> save() const;
    // From now on saves after every change of a store; a failed write is
    // told to `failed`.
    void keep(std::function<void(const QString&)> failed);

private:
    std::optional<QString> read();

    QString path_;
    QList<std::pair<QString, FakeStore*>> stores_;
};

} // namespace tovra::fake
