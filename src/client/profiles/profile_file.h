#pragma once
// A profile's YAML file ("profiles/<id>.yaml" under the home directory) and
// its replacement by a fresh download; unique labels in the profile list.
// None of these change the list or the database: they return a new Profile
// for the caller to store.

#include "common/traced_error.h"
#include "models/profile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tovra {

class ConfigValidator;
class Request;

// What a download talks to: a null request is the process-wide download
// client; a null validator means there is no core to ask, and the download
// is held only to the local check that the core's silence falls back to.
struct ProfileFileServices {
    Request* request = nullptr;
    ConfigValidator* validator = nullptr;
};

struct ProfileExtension {
    // The profile's file path; the file (and its folders) is created empty
    // when missing.
    static QString file(const Profile& profile);
    // "profile_<id>": the key of the profile's is-updating flag.
    static QString updatingKey(const Profile& profile);
    // Downloads the profile when its file is missing and it has a URL;
    // otherwise none, and nothing is fetched or created.
    static QCoro::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile,
                                                                     ProfileFileServices services = {});
    // Downloads the URL and stores it: label and subscription figures from the
    // answer's headers, then saveFile.
    static QCoro::Task<Profile> update(Profile profile, ProfileFileServices services = {});
    // Validates the bytes as a configuration and makes them the profile's file.
    // A rejected (or, without an answer from the core, unreadable)
    // configuration throws ProfileFileError and leaves the file as it was.
    static QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, ProfileFileServices services = {});
};

struct ProfilesExt {
    static std::optional<Profile> getProfile(const QList<Profile>& profiles, std::optional<qint64> id);
    // The profile with a label that no other profile of the list has.
    static Profile optimizeLabel(const QList<Profile>& profiles, const Profile& profile);

private:
    static QString getLabel(const QList<Profile>& profiles, const QString& label, qint64 id);
};

// A configuration that was not stored; text() is what the user sees (the
// core's own message for a rejected one).
class ProfileFileError : public std::runtime_error, public TracedError {
public:
    explicit ProfileFileError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace tovra
