/*
 * Asks the gateway about updates and reshapes its answer into the record for the prompt.
 * checkForUpdate makes the call and passes the JSON to checkForUpdateFromGateway, which first
 * decides whether there is anything to show and then fills the record. Fields may arrive under
 * several spellings, so the small readers take a list of keys in order of preference. An exception
 * from the call or from the reading ends in the one catch block of checkForUpdate.
 */
#include "gateway/update_check.h"

#include "gateway/gateway_client.h"
#include "gateway/gateway_exception.h"

#include "common/print.h"
#include "l10n/current_app_localizations.h"

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

using Keys = std::initializer_list<const char*>;

// The first present, non-null value among the keys.
const Json* firstValue(const Json& data, Keys keys)
{
    // A key that is present but null does not end the search; the next spelling is tried.
    for (const char* key : keys)
        if (const Json* value = gateway::jsonMember(data, key); value && !value->is_null())
            return value;
    return nullptr;
}

// The first value among the keys whose text, trimmed, is not empty.
std::optional<QString> firstText(const Json& data, Keys keys)
{
    for (const char* key : keys) {
        const Json* value = gateway::jsonMember(data, key);
        if (!value || value->is_null())
            continue;
        const QString text = gateway::textForm(*value).trimmed();
        // Blank text counts as missing: a "latestVersion" of " " beside a "tag_name" of "v2.0"
        // gives "v2.0".
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

// A boolean as it is; a number true unless 0; "1"/"true"/"yes" and
// "0"/"false"/"no" (trimmed, any letter case); anything else none.
std::optional<bool> truthValue(const Json* value)
{
    // Takes a null pointer so that the lookup of a missing key can be passed straight in.
    if (!value || value->is_null())
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0;
    const QString text = gateway::textForm(*value).trimmed().toLower();
    if (text == u"1" || text == u"true" || text == u"yes")
        return true;
    if (text == u"0" || text == u"false" || text == u"no")
        return false;
    return std::nullopt;
}

// The test is whether a truth value could be read, not whether it is true: false ends the search,
// while an unreadable text such as "maybe" lets the next key be tried.
std::optional<bool> firstTruth(const Json& data, Keys keys)
{
    for (const char* key : keys)
        if (auto truth = truthValue(gateway::jsonMember(data, key)))
            return truth;
    return std::nullopt;
}

// Trimmed, one leading "v" or "V" dropped, build metadata ("+...") cut off.
QString cleanedVersion(const QString& version)
{
    // " v1.4.0+27 " becomes "1.4.0", so versions that differ only in the prefix or the build
    // metadata compare equal.
    QString text = version.trimmed();
    if (text.startsWith(u'v') || text.startsWith(u'V'))
        text.remove(0, 1);
    const qsizetype plus = text.indexOf(u'+');
    return plus < 0 ? text : text.left(plus);
}

QString discoverNewVersionText()
{
    try {
        return currentAppLocalizations().discoverNewVersion();
    } catch (const std::logic_error&) {
        return u"Discover the new version"_s; // no catalogue loaded yet
    }
}

// "changelog" is read only when "notes" is missing or null; an empty list or blank text under
// "notes" leads to the default line instead. The list ["A", "B"] becomes the two lines "- A" and
// "- B", and the result is never empty.
QString releaseNotes(const Json& data)
{
    const Json* notes = gateway::jsonMember(data, "notes");
    if (!notes || notes->is_null())
        notes = gateway::jsonMember(data, "changelog");
    if (notes && notes->is_array() && !notes->empty()) {
        QStringList lines;
        for (const Json& note : *notes)
            lines.append(u"- "_s + gateway::textForm(note));
        return lines.join(u'\n');
    }
    if (notes && notes->is_string()) {
        const QString text = gateway::textForm(*notes).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return u"- "_s + discoverNewVersionText();
}

// A default-built Json is null, so the record keeps the key even when the answer had no value for
// it.
Json textOrNull(const std::optional<QString>& text) { return text ? Json(text->toStdString()) : Json(); }

Json valueOrNull(const Json* value) { return value ? *value : Json(); }

} // namespace

std::optional<Json> checkForUpdateFromGateway(const Json& data, const QString& current)
{
    if (!data.is_object())
        return std::nullopt;
    const auto latest = firstText(data, {"latestVersion", "latest_version", "tagName", "tag_name", "latest"});
    // Without a version name there is no record, not even for a forced update.
    if (!latest)
        return std::nullopt;
    // An explicit flag decides, the camel-case spelling first. Only without a readable flag are
    // the cleaned versions compared, as texts: latest "v2.1.0+5" against current "2.1.0" means no
    // update.
    const bool hasUpdate =
        firstTruth(data, {"hasUpdate"})
            .value_or(firstTruth(data, {"has_update"}).value_or(cleanedVersion(*latest) != cleanedVersion(current)));
    const bool force = firstTruth(data, {"forceUpdate", "force_update", "force"}).value_or(false);
    // A forced update yields a record even when the answer says there is no newer version.
    if (!hasUpdate && !force)
        return std::nullopt;

    // One value serves both "force_after" and "force_at" below, whichever of the four spellings it
    // came under.
    const Json forceAt = textOrNull(firstText(data, {"forceAt", "force_at", "forceAfter", "force_after"}));
    Json record = Json::object();
    // The tag starts with "v" either way: "2.1.0" becomes "v2.1.0" and "v2.1.0" stays.
    record["tag_name"] = (latest->startsWith(u'v') ? *latest : u'v' + *latest).toStdString();
    record["body"] = releaseNotes(data).toStdString();
    record["html_url"] = textOrNull(firstText(data, {"url", "downloadUrl", "download_url", "html_url"}));
    record["force_update"] = force;
    record["force_after"] = forceAt;
    record["force_at"] = forceAt;
    record["server_time"] = textOrNull(firstText(data, {"serverTime", "server_time"}));
    // These two keep the JSON type they arrived with, unlike the text fields, which are turned
    // into trimmed strings.
    record["remaining_seconds"] = valueOrNull(firstValue(data, {"remainingSeconds", "remaining_seconds"}));
    record["grace_days"] = valueOrNull(firstValue(data, {"graceDays", "grace_days"}));
    record["released_at"] = textOrNull(firstText(data, {"releasedAt", "released_at", "publishedAt", "published_at"}));
    record["min_supported"] =
        textOrNull(firstText(data, {"minVersion", "min_version", "minSupported", "min_supported", "min"}));
    record["current_version"] = current.toStdString();
    return record;
}

QCoro::Task<std::optional<Json>> checkForUpdate(GatewayClient& client, QString current)
{
    try {
        auto asking = client.updateCheck(current);
        const Json data = co_await std::move(asking);
        // Inside the try block, so that an answer which cannot be read is logged like a failed
        // call.
        co_return checkForUpdateFromGateway(data, current);
    } catch (...) {
        commonPrint().log(u"Update check through the gateway failed: "_s
                              + ErrorParts::of(std::current_exception()).text,
                          LogLevel::warning);
    }
    co_return std::nullopt;
}

} // namespace tovra
