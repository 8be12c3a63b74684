#include "profiles/profile_file.h"

#include "common/app_path.h"
#include "common/config_validator.h"
#include "common/file_ext.h"
#include "common/string_ext.h"
#include "common/utils.h"
#include "network/request.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <yaml-cpp/yaml.h>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Used when the core gave no answer: the text must at least be a YAML
// mapping that names something to proxy through, or it is not stored. A
// service's refusal sent as the body (`{"error":"token expired"}`) is a
// mapping too, and must never replace a working profile.
std::optional<QString> localConfigProblem(const QByteArray& bytes)
{
    try {
        const YAML::Node root = YAML::Load(bytes.toStdString());
        if (!root.IsMap())
            return u"The configuration is not a YAML mapping"_s;
        if (!root["proxies"] && !root["proxy-providers"])
            return u"The configuration names no proxies and no proxy providers"_s;
        return std::nullopt;
    } catch (const YAML::Exception& e) {
        return u"The configuration is not valid YAML: "_s + QString::fromStdString(e.what());
    }
}

QString profilePath(const Profile& profile) { return appPath().getProfilePath(QString::number(profile.id)); }

} // namespace

QString ProfileExtension::file(const Profile& profile)
{
    const QString path = profilePath(profile);
    if (!QFileInfo::exists(path))
        safeWriteAsBytes(path, {});
    return path;
}

QString ProfileExtension::updatingKey(const Profile& profile) { return u"profile_"_s + QString::number(profile.id); }

QCoro::Task<std::optional<Profile>> ProfileExtension::checkAndUpdateAndCopy(Profile profile,
                                                                            ProfileFileServices services)
{
    if (QFileInfo::exists(profilePath(profile)) || profile.url.isEmpty())
        co_return std::nullopt;
    auto pendingUpdate = update(std::move(profile), services);
    co_return co_await pendingUpdate;
}

QCoro::Task<Profile> ProfileExtension::update(Profile profile, ProfileFileServices services)
{
    Request& http = services.request ? *services.request : request();
    auto pendingGetFileResponseForUrl = http.getFileResponseForUrl(profile.url);
    const HttpFileResponse response = co_await pendingGetFileResponseForUrl;
    const auto disposition = response.header("content-disposition");
    const auto userInfo = response.header("subscription-userinfo");
    profile.label = takeFirstValid(profile.label, {utils().getFileNameForDisposition(disposition).value_or(QString()),
                                                   QString::number(profile.id)});
    profile.subscriptionInfo = SubscriptionInfo::formHString(userInfo);
    auto pendingSaveFile = saveFile(std::move(profile), response.body, services);
    co_return co_await pendingSaveFile;
}

QCoro::Task<Profile> ProfileExtension::saveFile(Profile profile, QByteArray bytes, ProfileFileServices services)
{
    // The download waits in a private scratch file, created exclusively and
    // removed on every way out of this function.
    const QString scratchDir = appPath().tempDirPath();
    makePrivateDirs(scratchDir);
    QTemporaryFile scratch(QDir(scratchDir).filePath(u"tempXXXXXX"_s));
    if (!scratch.open() || scratch.write(bytes) != bytes.size() || !scratch.flush())
        throw FileError(("cannot write the download: " + scratch.errorString()).toStdString());
    scratch.close();

    std::optional<QString> verdict;
    if (ConfigValidator* validator = services.validator) {
        auto pendingValidateConfig = validator->validateConfig(scratch.fileName());
        verdict = co_await pendingValidateConfig;
    }
    if (!verdict)
        verdict = localConfigProblem(bytes).value_or(QString());
    if (!verdict->isEmpty())
        throw ProfileFileError(*verdict);

    const QString target = profilePath(profile);
    const QString profilesDir = QFileInfo(target).absolutePath();
    makePrivateDirs(profilesDir);
    // Copies that runs killed mid-write left beside any profile's file.
    removeAtomicWriteLeftovers(profilesDir, u"-?[0-9]+\\.yaml"_s);
    QString error;
    if (!writeFileAtomically(target, bytes, &error))
        throw FileError(("cannot store the profile: " + error).toStdString());

    profile.lastUpdateDate = QDateTime::currentDateTime();
    co_return profile;
}

std::optional<Profile> ProfilesExt::getProfile(const QList<Profile>& profiles, std::optional<qint64> id)
{
    if (!id)
        return std::nullopt;
    for (const Profile& p : profiles)
        if (p.id == *id)
            return p;
    return std::nullopt;
}

Profile ProfilesExt::optimizeLabel(const QList<Profile>& profiles, const Profile& profile)
{
    Profile out = profile;
    out.label = getLabel(profiles, profile.label, profile.id);
    return out;
}

QString ProfilesExt::getLabel(const QList<Profile>& profiles, const QString& label, qint64 id)
{
    // Each pass needs another profile holding the candidate, and every pass
    // makes a label no earlier pass made, so this ends within the list's size.
    QString current = label;
    while (true) {
        QString candidate = current.trimmed();
        if (candidate.isEmpty())
            candidate = QString::number(id);
        const bool taken = std::any_of(profiles.begin(), profiles.end(),
                                       [&](const Profile& p) { return p.id != id && p.label == candidate; });
        if (!taken)
            return current;
        current = utils().getOverwriteLabel(candidate);
    }
}

} // namespace tovra
