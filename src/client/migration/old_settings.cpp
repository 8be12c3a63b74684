/*
 * Rewrites a settings object into its current form while collecting rows and file jobs, and
 * carries out those jobs in a separate call. One Converter serves a whole run and remembers the
 * old ids it has met. Scripts and global rules therefore go before profiles, whose references
 * resolve only to ids already met. The id table belongs to the caller and fills up during the run.
 * Some incomplete entries are passed over, while other values of the wrong kind raise
 * OldSettingsError naming their place in the object.
 */
#include "migration/old_settings.h"

#include "common/file_ext.h"
#include "common/snowflake.h"
#include "models/profile.h"
#include "models/rule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <string>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

[[noreturn]] void wrongKind(const std::string& where, const char* expected)
{
    throw OldSettingsError("The old settings cannot be migrated: \"" + where + "\" is not " + expected + ".");
}

// A key that is absent or null counts as absent, as it did for the layout's
// own reader.
const Json* present(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Gives a copy, so the result can be assigned to another key of the same object even though adding
// that key may move the stored values.
Json valueOrNull(const Json& object, const char* key)
{
    const Json* v = present(object, key);
    return v ? *v : Json();
}

// Null means absent, while a value of another kind throws. The pointer leads into the object and
// holds only until a key is added to that object.
Json* objectAt(Json& object, const char* key, const std::string& where)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (!it->is_object())
        wrongKind(where, "an object");
    return &*it;
}

Json* arrayAt(Json& object, const char* key, const std::string& where)
{
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    if (!it->is_array())
        wrongKind(where, "a list");
    return &*it;
}

// The value must already be known to be a text: get_ref throws the JSON library's own error for
// other kinds, not an OldSettingsError.
QString text(const Json& j) { return QString::fromStdString(j.get_ref<const std::string&>()); }

// For example, "rules" and 2 give "rules[2]", which ends up in the error text.
std::string at(const std::string& list, std::size_t i) { return list + "[" + std::to_string(i) + "]"; }

// One run of the conversion: which old ids it has met so far. An id counts as
// known only once this run has met it, also when the table kept from an
// earlier run already holds it, so a repeated run links exactly what the
// first one did.
class Converter {
public:
    explicit Converter(MigrationIds& ids) : ids_(ids) {}

    // Meeting the same old id again gives the same number, whether it was drawn in this run or
    // came with the table.
    qint64 meet(const QString& old)
    {
        met_.insert(old);
        return ids_.idFor(old);
    }
    std::optional<qint64> known(const Json& old) const
    {
        if (!old.is_string() || !met_.contains(text(old)))
            return std::nullopt;
        // The lookup cannot miss, because meet puts every id it marks into the table as well.
        return ids_.ids.value(text(old));
    }

    // A rule entry whose "id" must be a text; gives its rule with the new id.
    Rule rule(Json& entry, const std::string& where)
    {
        if (!entry.is_object())
            wrongKind(where, "an object");
        const Json* id = present(entry, "id");
        if (!id || !id->is_string())
            wrongKind(where + ".id", "a text");
        // The old text is copied out before the assignment, which overwrites the value that id
        // points at.
        const qint64 newId = meet(text(*id));
        entry["id"] = newId;
        const Json* value = present(entry, "value");
        if (value && !value->is_string())
            wrongKind(where + ".value", "a text");
        // A missing value is parsed as an empty text, so the parser decides about it. Its
        // exception is turned into one that tells where the rule stood.
        try {
            return Rule::parse(value ? text(*value) : QString(), newId);
        } catch (const std::invalid_argument& e) {
            throw OldSettingsError("The old settings cannot be migrated: \"" + where + "\" is no rule: " + e.what());
        }
    }

private:
    // A reference, so ids drawn before a failed conversion are still in the caller's table.
    MigrationIds& ids_;
    QSet<QString> met_;
};

void copyFileAtomically(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw FileError("Cannot read " + from.toStdString() + ": " + source.errorString().toStdString());
    // The folder has to exist before the target is opened, since QSaveFile creates its temporary
    // file there.
    if (!makePrivateDirs(QFileInfo(to).absolutePath()))
        throw FileError("Cannot create the folder of " + to.toStdString());
    QSaveFile target(to);
    // With the fallback on, a folder that refuses temporary files would have the target written
    // directly, and an interrupted copy could leave it half written.
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly))
        throw FileError("Cannot write " + to.toStdString() + ": " + target.errorString().toStdString());
    // Set while the temporary file is still empty, so the content is never readable under wider
    // permissions.
    target.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // In pieces: a profile file may be large.
    QByteArray chunk;
    // An empty read means either the end of the file or a read error, which is why source.error()
    // is checked after the loop. A short write also ends the loop, and commit then reports the
    // failure.
    while (!(chunk = source.read(64 * 1024)).isEmpty()) {
        if (target.write(chunk) != chunk.size())
            break;
    }
    if (source.error() != QFileDevice::NoError || !target.commit()) {
        target.cancelWriting();
        throw FileError("Cannot copy " + from.toStdString() + " to " + to.toStdString());
    }
}

} // namespace

qint64 MigrationIds::idFor(const QString& old)
{
    auto it = ids.constFind(old);
    if (it != ids.cend())
        return *it;
    const qint64 id = snowflake().id();
    ids.insert(old, id);
    return id;
}

// For example, the old id "a" with the new id 42 gives {"time":1700000000000,"ids":{"a":42}}, the
// time being in milliseconds since the epoch.
QString MigrationIds::toText() const
{
    Json table = Json::object();
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        table[it.key().toStdString()] = it.value();
    Json j = {{"time", time.toMSecsSinceEpoch()}, {"ids", std::move(table)}};
    // The replace handler keeps dump from throwing on bytes that are not valid UTF-8.
    return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<MigrationIds> MigrationIds::fromText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // With exceptions turned off, malformed text comes back as a discarded value.
    const Json j = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (j.is_discarded() || !j.is_object())
        return std::nullopt;
    const Json* time = present(j, "time");
    const Json* table = present(j, "ids");
    if (!time || !time->is_number_integer() || !table || !table->is_object())
        return std::nullopt;
    MigrationIds out;
    out.time = QDateTime::fromMSecsSinceEpoch(time->get<qint64>());
    for (const auto& [old, id] : table->items()) {
        // One bad id rejects the whole table, so a caller never gets a table with some of its ids
        // missing.
        if (!id.is_number_integer())
            return std::nullopt;
        out.ids.insert(QString::fromStdString(old), id.get<qint64>());
    }
    return out;
}

bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QChar(0));
}

// The settings are taken by value, so the rewriting below does not touch the caller's object
// unless it was moved in.
OldSettingsConversion oldToNow(Json s, MigrationIds& ids)
{
    if (!s.is_object())
        wrongKind("config", "an object");
    Converter convert(ids);
    OldSettingsConversion out;
    MigrationData& data = out.data;

    // Sections under their current names; the old keys stay, the settings
    // reader ignores them.
    if (Json* accessControl = objectAt(s, "accessControl", "accessControl")) {
        (*accessControl)["enable"] = valueOrNull(s, "isAccessControl");
        // The copy is made after "enable" was set, so it carries the switch too. The next step
        // then hands it on as accessControlProps; without a top-level section, the one already in
        // vpnProps is used.
        if (Json* vpn = objectAt(s, "vpnProps", "vpnProps"))
            (*vpn)["accessControl"] = *accessControl;
    }
    if (Json* vpn = objectAt(s, "vpnProps", "vpnProps"))
        (*vpn)["accessControlProps"] = valueOrNull(*vpn, "accessControl");
    s["davProps"] = valueOrNull(s, "dav");
    Json appSetting = Json::object();
    if (Json* old = objectAt(s, "appSetting", "appSetting"))
        appSetting = *old;
    // Absent old keys give an explicit null under the new name, here and for the other renamed
    // sections.
    appSetting["restoreStrategy"] = valueOrNull(appSetting, "recoveryStrategy");
    s["appSettingProps"] = std::move(appSetting);
    s["proxiesStyleProps"] = valueOrNull(s, "proxiesStyle");

    // Scripts: their texts go to files named after the new ids.
    Json* scripts = arrayAt(s, "scripts", "scripts");
    std::string scriptsWhere = "scripts";
    // The nested list is consulted only when the top-level one is absent or empty; the two are
    // never merged. Pointers taken into the settings from here on stay valid because no key is
    // added to the top level until the loops are done.
    if (!scripts || scripts->empty()) {
        if (Json* props = objectAt(s, "scriptProps", "scriptProps")) {
            scripts = arrayAt(*props, "scripts", "scriptProps.scripts");
            scriptsWhere = "scriptProps.scripts";
        }
    }
    if (scripts) {
        for (const Json& entry : *scripts) {
            if (!entry.is_object())
                continue;
            // A script lacking a text id, content or label is skipped before its id is met, so it
            // does not make a profile's reference to that id resolve.
            const Json* id = present(entry, "id");
            const Json* content = present(entry, "content");
            const Json* label = present(entry, "label");
            if (!id || !id->is_string() || !content || !content->is_string() || !label || !label->is_string())
                continue;
            const qint64 newId = convert.meet(text(*id));
            out.files.append(
                {u"scripts/%1.js"_s.arg(newId), QByteArray::fromStdString(content->get<std::string>()), {}});
            data.scripts.append(Script{newId, text(*label), ids.time});
        }
    }

    // Global rules, linked to no profile.
    if (Json* rules = arrayAt(s, "rules", "rules")) {
        for (std::size_t i = 0; i < rules->size(); ++i) {
            Rule rule = convert.rule((*rules)[i], at("rules", i));
            // The link takes the rule's id before the rule is moved away.
            data.links.append(ProfileRuleLink{std::nullopt, rule.id, std::nullopt, std::nullopt});
            data.rules.append(std::move(rule));
        }
    }

    if (Json* profiles = arrayAt(s, "profiles", "profiles")) {
        for (std::size_t i = 0; i < profiles->size(); ++i) {
            Json& entry = (*profiles)[i];
            const std::string where = at("profiles", i);
            if (!entry.is_object())
                continue;
            const Json* id = present(entry, "id");
            if (!id || !id->is_string())
                continue;
            // Copied, because the id is overwritten below while the old text is still needed to
            // find the profile's file.
            const QString oldId = text(*id);
            const qint64 profileId = convert.meet(oldId);
            entry["id"] = profileId;
            if (Json* overwrite = objectAt(entry, "overwrite", where + ".overwrite")) {
                if (Json* standard =
                        objectAt(*overwrite, "standardOverwrite", where + ".overwrite.standardOverwrite")) {
                    const std::string standardWhere = where + ".overwrite.standardOverwrite";
                    if (Json* added = arrayAt(*standard, "addedRules", standardWhere + ".addedRules")) {
                        for (std::size_t k = 0; k < added->size(); ++k) {
                            Rule rule = convert.rule((*added)[k], at(standardWhere + ".addedRules", k));
                            data.links.append(ProfileRuleLink{profileId, rule.id, RuleScene::added, std::nullopt});
                            data.rules.append(std::move(rule));
                        }
                    }
                    // Comes after the added rules, so a profile can disable one of its own. An id
                    // first met in a later profile is still unknown here and gives no link.
                    if (Json* disabled = arrayAt(*standard, "disabledRuleIds", standardWhere + ".disabledRuleIds")) {
                        for (const Json& ruleId : *disabled) {
                            if (auto known = convert.known(ruleId))
                                data.links.append(
                                    ProfileRuleLink{profileId, *known, RuleScene::disabled, std::nullopt});
                        }
                    }
                }
                // Read before the entry changes: adding keys to it moves what
                // `overwrite` points at.
                Json type = valueOrNull(*overwrite, "type");
                // The outer level tells whether scriptOverwrite exists, the inner one whether its
                // script is known. Without the section, scriptId stays untouched; with an unknown
                // script it becomes null.
                std::optional<std::optional<qint64>> scriptId;
                if (Json* script = objectAt(*overwrite, "scriptOverwrite", where + ".overwrite.scriptOverwrite"))
                    scriptId = convert.known(valueOrNull(*script, "scriptId"));
                if (scriptId)
                    entry["scriptId"] = *scriptId ? Json(**scriptId) : Json();
                entry["overwriteType"] = std::move(type);
            }
            // The old id names the file to copy: only a plain file name may,
            // so stored data never reaches outside the profiles folder.
            if (isPlainFileName(oldId))
                out.files.append(
                    {u"profiles/%1.yaml"_s.arg(profileId), std::nullopt, u"profiles/%1.yaml"_s.arg(oldId)});
            // Read last, when the entry already has its numeric id and, if it had an overwrite
            // section, the keys derived from it.
            try {
                data.profiles.append(fromJson<Profile>(entry));
            } catch (const JsonReadError& e) {
                throw OldSettingsError("The old settings cannot be migrated: \"" + where
                                       + "\" is no profile: " + e.what());
            }
        }
    }

    // Null when the id was not met: with "a" selected and only "b" converted, no profile is
    // current.
    const auto current = convert.known(valueOrNull(s, "currentProfileId"));
    s["currentProfileId"] = current ? Json(*current) : Json();
    data.configMap = std::move(s);
    return out;
}

void writeMigratedFiles(const QList<MigratedFile>& files, const QString& readHome, const QString& writeHome)
{
    for (const MigratedFile& file : files) {
        const QString target = QDir(writeHome).filePath(file.path);
        // Tests presence, not length, so an empty script still gets its file.
        if (file.content) {
            safeWriteAsBytes(target, *file.content);
            continue;
        }
        const QString source = QDir(readHome).filePath(file.copyFrom);
        // A missing source is no error: the profile's row stays and only its file is absent.
        if (!QFileInfo(source).isFile())
            continue;
        copyFileAtomically(source, target);
    }
}

} // namespace tovra
