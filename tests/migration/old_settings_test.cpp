#include "migration/old_settings.h"
#include "support/file_checks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tovra {
namespace {

using namespace Qt::StringLiterals;

const QString fixtureFolder = QStringLiteral(QT_TESTCASE_SOURCEDIR "/data/migration");

// The settings object of the old-layout fixture store.
Json oldSettings()
{
    QFile f(fixtureFolder + "/old_layout/shared_preferences.json");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    return Json::parse(Json::parse(text.constBegin(), text.constEnd()).at("config").get<std::string>());
}

MigrationIds freshIds()
{
    MigrationIds ids;
    ids.time = QDateTime::fromMSecsSinceEpoch(1700000000000);
    return ids;
}

const Profile& byLabel(const QList<Profile>& profiles, const QString& label)
{
    for (const auto& p : profiles)
        if (p.label == label)
            return p;
    ADD_FAILURE() << "no profile " << label.toStdString();
    return profiles.front();
}

TEST(OldSettingsTest, ConvertsIdsRulesLinksAndScripts)
{
    MigrationIds ids = freshIds();
    const OldSettingsConversion out = oldToNow(oldSettings(), ids);
    const MigrationData& data = out.data;
    const auto id = [&](const char* old) { return ids.ids.value(QString::fromLatin1(old)); };

    // A profile and a rule with one old id share the new one.
    EXPECT_EQ(byLabel(data.profiles, u"Shares its id with a rule"_s).id, id("shared"));
    // Global rules in order, then the profiles' added rules; a rule without
    // "value" is the rule of the empty text.
    ASSERT_EQ(data.rules.size(), 4);
    EXPECT_EQ(data.rules[0], Rule::parse(u"DOMAIN-SUFFIX,example.com,DIRECT"_s, id("r1")));
    EXPECT_EQ(data.rules[1].id, id("shared"));
    EXPECT_EQ(data.rules[2], Rule::parse(QString(), id("r3")));
    EXPECT_EQ(data.rules[3], Rule::parse(u"DOMAIN,x.example,DIRECT"_s, id("a1")));
    // Global links, then the profile's added and disabled ones; a disabled id
    // never met is skipped.
    const QList<ProfileRuleLink> links{
        {std::nullopt, id("r1"), std::nullopt, std::nullopt},
        {std::nullopt, id("shared"), std::nullopt, std::nullopt},
        {std::nullopt, id("r3"), std::nullopt, std::nullopt},
        {id("shared"), id("a1"), RuleScene::added, std::nullopt},
        {id("shared"), id("r1"), RuleScene::disabled, std::nullopt},
    };
    EXPECT_EQ(data.links, links);
    // A script without content is skipped, and a profile naming it gets none.
    ASSERT_EQ(data.scripts.size(), 1);
    EXPECT_EQ(data.scripts[0], (Script{id("s1"), u"Rename nodes"_s, ids.time}));
    EXPECT_EQ(byLabel(data.profiles, u"Script that was skipped"_s).scriptId, std::nullopt);
    EXPECT_EQ(byLabel(data.profiles, u"Script that was skipped"_s).overwriteType, OverwriteType::script);
    EXPECT_EQ(byLabel(data.profiles, u"Without a file"_s).scriptId, id("s1"));
    EXPECT_EQ(data.profiles.size(), 4);
    EXPECT_EQ(data.configMap->at("currentProfileId"), id("p2"));
    EXPECT_TRUE(data.proxyGroups.isEmpty());

    // Files: the script's text, and copies for every old id that names a
    // plain file ("../../x" does not).
    QStringList paths;
    for (const auto& f : out.files)
        paths.append(f.content ? f.path : f.copyFrom + u" -> "_s + f.path);
    EXPECT_EQ(paths, (QStringList{u"scripts/%1.js"_s.arg(id("s1")),
                                  u"profiles/shared.yaml -> profiles/%1.yaml"_s.arg(id("shared")),
                                  u"profiles/p2.yaml -> profiles/%1.yaml"_s.arg(id("p2")),
                                  u"profiles/p3.yaml -> profiles/%1.yaml"_s.arg(id("p3"))}));
}

// A second run with the table of the first gives the same data; an id the
// table holds but this run has not met yet still links nothing.
TEST(OldSettingsTest, TheKeptTableGivesTheSameData)
{
    Json s = Json::parse(R"({"profiles":[
        {"id":"A","autoUpdateDuration":1,"overwrite":{"standardOverwrite":{"disabledRuleIds":["b-rule"]}}},
        {"id":"B","autoUpdateDuration":1,"overwrite":{"standardOverwrite":{"addedRules":[{"id":"b-rule","value":"MATCH,DIRECT"}]}}}]})");
    MigrationIds ids = freshIds();
    const OldSettingsConversion first = oldToNow(s, ids);
    ASSERT_EQ(first.data.links.size(), 1);
    MigrationIds kept = *MigrationIds::fromText(ids.toText());
    EXPECT_EQ(kept.ids, ids.ids);
    EXPECT_EQ(kept.time, ids.time);
    const OldSettingsConversion second = oldToNow(s, kept);
    EXPECT_EQ(second.data, first.data);
    EXPECT_EQ(kept.ids, ids.ids);

    for (const char* text : {"", "[]", R"({"time":"x","ids":{}})", R"({"time":1,"ids":{"a":"b"}})", R"({"time":1})"})
        EXPECT_FALSE(MigrationIds::fromText(QString::fromLatin1(text))) << text;
}

TEST(OldSettingsTest, OnlyPlainFileNamesNameProfileFiles)
{
    const struct {
        QString name;
        bool plain;
    } cases[] = {
        {u""_s, false},   {u"."_s, false},       {u".."_s, false},        {u"/"_s, false},
        {u"\\"_s, false}, {u"../../x"_s, false}, {u"a\\b"_s, false},      {u"a"_s + QChar(0) + u"b"_s, false},
        {u"p1"_s, true},  {u"..a"_s, true},      {u"1700000000"_s, true}, {u"名字"_s, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPlainFileName(c.name), c.plain) << c.name.toStdString();
}

TEST(OldSettingsTest, WritesThroughPrivateFilesAndCreatesNoneForAMissingSource)
{
    QTemporaryDir from, to;
    QDir().mkpath(from.path() + "/profiles");
    QFile source(from.path() + "/profiles/old.yaml");
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    const QByteArray big(300 * 1024, 'p'); // more than one piece of the copy
    source.write(big);
    source.close();

    writeMigratedFiles({{u"scripts/1.js"_s, QByteArray("main"), {}},
                        {u"profiles/2.yaml"_s, std::nullopt, u"profiles/old.yaml"_s},
                        {u"profiles/3.yaml"_s, std::nullopt, u"profiles/missing.yaml"_s}},
                       from.path(), to.path());
    QFile copy(to.path() + "/profiles/2.yaml");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), big);
    EXPECT_EQ(testing::modeOf(copy.fileName()), 0600u);
    EXPECT_EQ(testing::modeOf(to.path() + "/scripts/1.js"), 0600u);
    EXPECT_FALSE(QFile::exists(to.path() + "/profiles/3.yaml"));
    EXPECT_FALSE(QFile::exists(from.path() + "/profiles/missing.yaml"));
    EXPECT_EQ(QDir(to.path() + "/profiles").entryList(QDir::Files | QDir::Hidden), QStringList{u"2.yaml"_s});
}

} // namespace
} // namespace tovra
