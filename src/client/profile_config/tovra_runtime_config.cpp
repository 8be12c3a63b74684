/*
 * Holds the service's YAML in memory by profile id and mirrors the last saved one in a single
 * encrypted cache file, while the profile's own file gets a placeholder. A save and a restore each
 * wait for a turn, put the text through the same two checks (usable nodes, then the validator) and
 * only then set the memory and write the placeholder; a save goes on to write the cache. That
 * write runs on a worker and shares a mutex and a generation number with the clearing of the
 * cache, so a clear is never undone by an older write.
 */
#include "profile_config/tovra_runtime_config.h"

#include "common/app_path.h"
#include "common/file_ext.h"
#include "platform/protected_storage/protected_storage.h"
#include "common/string_ext.h"
#include "common/worker_task.h"
#include "core/core_controller.h"
#include "profile_config/config_errors.h"
#include "profile_config/runtime_cache_cipher.h"
#include "profile_config/scrambled_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <qcoro/qcorofuture.h>

#include <array>

namespace tovra {

using namespace Qt::Literals::StringLiterals;

const QString tovraRuntimePlaceholder =
    u"# tovra runtime profile is loaded in memory.\n"
    "# This file intentionally does not contain node domains, IPs, or credentials.\n"
    "mixed-port: 0\n"
    "allow-lan: false\n"
    "proxies: []\n"
    "proxy-groups: []\n"
    "rules: []\n"_s;

namespace {

// Far beyond any profile; a larger file is not one of ours and is not read
// whole into memory.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;
// The range of time stamps the cache may carry (about 273,790 years).
constexpr qint64 maxEpochMs = 8'640'000'000'000'000;
// Belongs to the byte tables in looksLikeLegacyTovraProfile: change one without the other and no
// marker matches any more.
constexpr unsigned char markerKey = 0x3C;

// What readCache hands to a restore: the YAML is already decrypted, valid UTF-8 and without a
// byte-order mark, but not yet checked for nodes.
struct CachePayload {
    QByteArray yaml;
    std::optional<SubscriptionInfo> subscriptionInfo;
    QDateTime cachedAt;
};

QString cachePath() { return QDir(appPath().homeDirPath()).filePath(tovraRuntimeCacheFileName); }

// The bytes without a leading byte-order mark, when they are UTF-8.
std::optional<QByteArray> checkedUtf8(QByteArray bytes)
{
    static constexpr QByteArrayView bom("\xEF\xBB\xBF");
    // Goes before the validity check, and takes off one mark only. A text that was nothing but the
    // mark comes back empty, not as a failure.
    if (bytes.startsWith(bom))
        bytes.remove(0, bom.size());
    if (!bytes.isValidUtf8())
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> readBounded(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > maxFileSize)
        return std::nullopt;
    // One byte more than allowed is asked for, so a file that grew after the size check shows up
    // as too large instead of being cut off silently.
    QByteArray bytes = f.read(maxFileSize + 1);
    if (bytes.size() > maxFileSize || f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// A non-empty Base64 text under the key, decoded; nothing otherwise.
std::optional<QByteArray> decodeCacheBytes(const Json& cache, const char* key)
{
    auto it = cache.find(key);
    if (it == cache.end() || !it->is_string() || it->get_ref<const std::string&>().empty())
        return std::nullopt;
    const auto& text = it->get_ref<const std::string&>();
    // The raw data borrows the string inside the JSON, which outlives the call; the decoded bytes
    // are an array of their own. A character outside Base64 fails the whole value instead of being
    // skipped.
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool looksLikeLegacyTovraProfile(const QByteArray& bytes)
{
    // Unscrambled once, at the first call, and compared as bytes, so a file need not be valid
    // UTF-8 to be recognised. One marker anywhere in it is enough.
    static const std::array<QByteArray, 3> markers{
        unscramble({0x48, 0x53, 0x4A, 0x4E, 0x5D, 0x11, 0x52, 0x53, 0x58, 0x59}, markerKey).toLatin1(),
        unscramble({0x48, 0x53, 0x4A, 0x4E, 0x5D, 0x12, 0x5B, 0x5D, 0x48, 0x59, 0x4B, 0x5D, 0x45}, markerKey)
            .toLatin1(),
        unscramble({0x48, 0x53, 0x4A, 0x4E, 0x5D, 0x11, 0x4F, 0x49, 0x5E}, markerKey).toLatin1(),
    };
    for (const auto& marker : markers)
        if (bytes.contains(marker))
            return true;
    return false;
}

// Makes sure the result is recognised by isTovraRuntimeProfile afterwards: " tovra(2) " becomes
// "tovra(2)", while "Work" becomes "tovra".
QString runtimeProfileLabelFor(const Profile& profile)
{
    const QString trimmed = profile.label.trimmed();
    return isTovraRuntimeProfileLabel(trimmed) ? trimmed : u"tovra"_s;
}

// The id stays as it was, since it is both the key of the YAML in memory and the name of the
// placeholder's file. Address and automatic update are cleared whatever the profile had before.
Profile rebuilt(Profile profile, QDateTime updated, std::optional<SubscriptionInfo> info)
{
    profile.label = runtimeProfileLabelFor(profile);
    profile.url = u""_s;
    profile.lastUpdateDate = std::move(updated);
    profile.subscriptionInfo = std::move(info);
    profile.autoUpdate = false;
    return profile;
}

// Reading a long text as YAML takes a while: off the UI thread, as long JSON
// texts are. Read from the UTF-8 bytes, which the caller has at hand.
QCoro::Task<bool> hasUsableNodes(QByteArray utf8)
{
    if (utf8.size() < kBackgroundDecodeLength)
        co_return tovraConfigHasUsableNodes(utf8);
    // The worker shares the text; the parameter keeps it until the await is
    // over (see worker_task.h).
    auto checking = onWorker([text = utf8] { return tovraConfigHasUsableNodes(text); });
    co_return co_await checking;
}

void writePlaceholder(qint64 profileId)
{
    safeWriteAsString(appPath().getProfilePath(QString::number(profileId)), tovraRuntimePlaceholder);
}

} // namespace

bool isTovraRuntimeProfileLabel(const std::optional<QString>& label)
{
    if (!label)
        return false;
    // Lower case here is what lets the pattern below spell the name one way: " Tovra(12) "
    // matches, "tovra()" and "tovra(a)" do not.
    const QString l = label->trimmed().toLower();
    if (l.isEmpty())
        return false;
    static const QRegularExpression generated(u"^tovra\\([0-9]+\\)$"_s);
    return l == u"tovra"_s || generated.match(l).hasMatch();
}

bool isTovraRuntimeProfile(const std::optional<Profile>& profile)
{
    return profile && isTovraRuntimeProfileLabel(profile->label);
}

TovraRuntimeConfig::TovraRuntimeConfig(platform::ProtectedStorage& secrets, Validator validator)
    : secrets_(secrets), validator_(std::move(validator))
{}

std::optional<QByteArray> TovraRuntimeConfig::getTovraRuntimeConfig(std::optional<qint64> profileId) const
{
    if (!profileId)
        return std::nullopt;
    auto it = runtimeProfileConfigs_.constFind(*profileId);
    if (it == runtimeProfileConfigs_.cend())
        return std::nullopt;
    return *it;
}

bool TovraRuntimeConfig::hasTovraRuntimeConfig(const std::optional<Profile>& profile) const
{
    if (!isTovraRuntimeProfile(profile))
        return true;
    return runtimeProfileConfigs_.contains(profile->id);
}

// Gives the stored key when it decodes to exactly the cipher's key size; anything else is replaced
// by a new random key, stored before it is used. A cache sealed under a replaced key can then no
// longer be opened.
std::optional<QByteArray> TovraRuntimeConfig::secretKey()
{
    if (auto stored = secrets_.get(tovraRuntimeCacheKeyName); stored && !stored->isEmpty()) {
        auto key = QByteArray::fromBase64Encoding(*stored, QByteArray::AbortOnBase64DecodingErrors);
        if (key && key.decoded.size() == RuntimeCacheCipher::keySize)
            return *key;
    }
    auto fresh = RuntimeCacheCipher::randomBytes(RuntimeCacheCipher::keySize);
    // A key that cannot be kept would make a cache nobody can read.
    if (!fresh || !secrets_.put(tovraRuntimeCacheKeyName, fresh->toBase64()))
        return std::nullopt;
    return fresh;
}

QCoro::Task<void> TovraRuntimeConfig::saveCache(QByteArray yaml, std::optional<SubscriptionInfo> info)
{
    std::optional<QByteArray> key;
    // Trouble with protected storage must not fail the save: memory and placeholder are already in
    // place, so only the cache is given up.
    try {
        key = secretKey();
    } catch (const std::exception&) {
    }
    if (!key)
        co_return;
    // Sealing, encoding and writing a configuration of megabytes took the UI
    // thread a long moment: a worker does it. A clear of the cache meanwhile
    // (a sign-out) wins: what was being written is dropped.
    const std::shared_ptr<CacheWrites> writes = cacheWrites_;
    // Taken before the worker starts. If it is 4 here and a clear raises it to 5 before the write,
    // the comparison in the worker fails and no file appears.
    const quint64 generation = writes->generation;
    // The worker shares ownership of the mutex and the number and captures no pointer to this
    // object, so neither can vanish under it.
    auto writing = onWorker([writes, generation, key = *key, yaml, info] {
        try {
            const auto sealed = RuntimeCacheCipher::encrypt(key, yaml);
            if (!sealed)
                return false;
            // The sealed parts are Base64 because JSON strings hold text, and readCache needs all
            // three. Missing subscription info is written as null, which reads back as none since
            // only an object is taken.
            Json cache = Json::object();
            cache["version"] = 1;
            cache["cachedAt"] = QDateTime::currentMSecsSinceEpoch();
            cache["nonce"] = sealed->nonce.toBase64().toStdString();
            cache["cipherText"] = sealed->cipherText.toBase64().toStdString();
            cache["mac"] = sealed->mac.toBase64().toStdString();
            cache["subscriptionInfo"] = info ? toJson(*info) : Json(nullptr);
            const std::string text = cache.dump();
            // Held over both the comparison and the write. A clear therefore either comes first,
            // and nothing is written, or waits and removes the finished file.
            const std::lock_guard<std::mutex> writing(writes->mutex);
            return writes->generation == generation
                   && writeFileAtomically(cachePath(), QByteArray::fromStdString(text));
        } catch (const std::exception&) {
            // A lost cache only costs a download at the next start.
            return false;
        }
    });
    // Waiting keeps the save's turn until the file is done, so the next save or restore cannot
    // meet a half-finished one. The worker's answer is not used.
    co_await writing;
}

namespace {

// The key comes as a function so that protected storage is asked, and a key possibly created, only
// once the file has parsed and holds all three sealed parts. Exceptions from the key or the
// subscription info pass through to the restore, which turns them into none.
std::optional<CachePayload> readCache(const std::function<std::optional<QByteArray>()>& key)
{
    const auto bytes = readBounded(cachePath());
    if (!bytes)
        return std::nullopt;
    const Json cache = Json::parse(bytes->constBegin(), bytes->constEnd(), nullptr, false);
    if (cache.is_discarded() || !cache.is_object())
        return std::nullopt;
    auto nonce = decodeCacheBytes(cache, "nonce");
    auto cipherText = decodeCacheBytes(cache, "cipherText");
    auto mac = decodeCacheBytes(cache, "mac");
    if (!nonce || !cipherText || !mac)
        return std::nullopt;
    const auto k = key();
    if (!k)
        return std::nullopt;
    const auto plain = RuntimeCacheCipher::decrypt(*k, SealedBytes{*nonce, *cipherText, *mac});
    if (!plain)
        return std::nullopt;

    CachePayload payload;
    if (auto info = cache.find("subscriptionInfo"); info != cache.end() && info->is_object())
        payload.subscriptionInfo = fromJson<SubscriptionInfo>(*info);
    payload.cachedAt = QDateTime::currentDateTime();
    if (auto at = cache.find("cachedAt"); at != cache.end() && at->is_number_integer()) {
        // An unsigned number is compared as unsigned: 18446744073709551615 would become -1 as a
        // signed one and pass the range check. Out of range refuses the whole cache, whereas a
        // missing or non-integer stamp just means the current time.
        if (at->is_number_unsigned() ? at->get<std::uint64_t>() > std::uint64_t(maxEpochMs)
                                     : std::abs(at->get<std::int64_t>()) > maxEpochMs)
            return std::nullopt;
        payload.cachedAt = QDateTime::fromMSecsSinceEpoch(at->get<std::int64_t>());
    }
    auto yaml = checkedUtf8(*plain);
    if (!yaml)
        return std::nullopt;
    payload.yaml = std::move(*yaml);
    return payload;
}

} // namespace

// Either returns true or throws, so callers await it without looking at the result.
QCoro::Task<bool> TovraRuntimeConfig::accepted(QByteArray yaml)
{
    if (!validator_)
        co_return true;
    // No answer counts as accepted: the text already read as a YAML mapping.
    auto asking = validator_(std::move(yaml));
    const std::optional<QString> verdict = co_await asking;
    // Only a text that is not empty refuses: "bad port" is thrown as the error's message, while ""
    // and no answer both pass.
    if (verdict && !verdict->isEmpty())
        throw ProfileConfigError(*verdict);
    co_return true;
}

QCoro::Task<Profile> TovraRuntimeConfig::saveTovraRuntimeProfile(QByteArray bytes, Profile profile,
                                                                 std::optional<SubscriptionInfo> subscriptionInfo)
{
    // Every awaited task is a named one: g++ 12 destroys an awaited temporary
    // twice when the coroutine throws later.
    auto taking = turns_.take();
    // Kept as a local to the end of the coroutine, through every await below; dropping it early
    // would let another save or restore run in between.
    auto turn = co_await taking;
    auto yaml = checkedUtf8(std::move(bytes));
    if (!yaml)
        throw ProfileConfigError(u"The configuration is not valid UTF-8"_s);
    // Comes before the validator, so a text without nodes never gets as far as the core.
    auto checking = hasUsableNodes(*yaml);
    if (!co_await checking)
        throw ProfileConfigError(tovraNoUsableNodesText);
    auto validating = accepted(*yaml);
    co_await validating;

    Profile out = rebuilt(std::move(profile), QDateTime::currentDateTime(), subscriptionInfo);
    // From here on things change, so every check that can refuse the text must stay above. The
    // cache goes last because its failure is swallowed, while a placeholder that cannot be written
    // still ends the save.
    setTovraRuntimeConfig(out.id, *yaml);
    writePlaceholder(out.id);
    auto caching = saveCache(*yaml, subscriptionInfo);
    co_await caching;
    co_return out;
}

// Puts the cached text through the same checks as a download, since the core may judge it
// differently today. The cache itself is not written again.
QCoro::Task<std::optional<Profile>> TovraRuntimeConfig::restoreTovraRuntimeProfileFromCache(Profile profile)
{
    auto taking = turns_.take();
    auto turn = co_await taking;
    try {
        auto payload = readCache([this] { return secretKey(); });
        if (!payload)
            co_return std::nullopt;
        auto checking = hasUsableNodes(payload->yaml);
        if (!co_await checking)
            co_return std::nullopt;
        auto validating = accepted(payload->yaml);
        co_await validating;
        // Dated by the time in the cache, not by now: a configuration cached at 8:00 and restored
        // at 12:00 still shows 8:00.
        Profile out = rebuilt(std::move(profile), payload->cachedAt, payload->subscriptionInfo);
        setTovraRuntimeConfig(out.id, payload->yaml);
        writePlaceholder(out.id);
        co_return out;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Forgets the YAML of all profiles but leaves the cache file, from which a restore can bring it
// back.
void TovraRuntimeConfig::clearTovraRuntimeConfig() { runtimeProfileConfigs_.clear(); }

void TovraRuntimeConfig::clearTovraRuntimeCache()
{
    // After a write under way, never before it.
    const std::lock_guard<std::mutex> clearing(cacheWrites_->mutex);
    // Raised under the lock together with the removal, which outdates every write that took its
    // number earlier. The key in protected storage stays for the next cache.
    ++cacheWrites_->generation;
    QFile::remove(cachePath());
}

int TovraRuntimeConfig::scrubLegacyTovraProfileFiles()
{
    const QDir dir(appPath().profilesPath());
    if (!dir.exists())
        return 0;
    int count = 0;
    const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // The match is case-sensitive, so "1.YAML" is passed over.
        if (!entry.filePath().endsWith(u".yaml"_s))
            continue;
        if (entry.size() > maxFileSize)
            continue; // no profile of ours is this large
        QFile file(entry.filePath());
        // Stops the whole run. Files are visited by name, so those before this one have already
        // been replaced.
        if (!file.open(QIODevice::ReadOnly))
            throw FileError(("cannot read " + entry.fileName() + ": " + file.errorString()).toStdString());
        const QByteArray bytes = file.read(maxFileSize);
        if (file.error() != QFileDevice::NoError)
            throw FileError(("cannot read " + entry.fileName() + ": " + file.errorString()).toStdString());
        if (looksLikeLegacyTovraProfile(bytes)) {
            safeWriteAsString(entry.filePath(), tovraRuntimePlaceholder);
            ++count;
        }
    }
    return count;
}

TovraRuntimeConfig& tovraRuntimeConfig()
{
    // Built at the first call. The core controller is looked up at each validation, not when this
    // object is made.
    static TovraRuntimeConfig instance(platform::protectedStorage(), [](QByteArray yaml) {
        return coreController().validateConfigWithData(std::move(yaml));
    });
    return instance;
}

} // namespace tovra
