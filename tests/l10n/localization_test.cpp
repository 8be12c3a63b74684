/*
 * Follows a locale from its name to the texts on screen. A name is put into canonical form, a
 * catalogue that serves it is registered in a MessageFacility, and the canonical name becomes
 * current there. AppLocalizations accessors read the facility when they are called, so an existing
 * instance changes language with the next load. On top of this, the view resolves the preferred
 * locales against the offered ones through LocalizationScope and loads the result. The tests give
 * each facility its own lifetime, except for the one that checks the process-wide instance.
 */
#include "l10n/app_localization_delegate.h"
#include "l10n/catalogues.h"
#include "l10n/current_app_localizations.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"
#include "l10n/messages_all.h"

#include <gtest/gtest.h>

namespace tovra {
namespace {

// Parses a locale for a test row. The optional result is dereferenced directly, so the text must
// be one that getLocaleForString accepts.
Locale locale(const char* text) { return *getLocaleForString(QString::fromUtf8(text)); }

// The canonical form joins the parts with an underscore and puts a two-letter country in capitals:
// "fil-ph" becomes "fil_PH". A bare "EN" keeps its capitals there, though its language part is
// "en". "C" is a special case that maps to "en_ISO", while its language part stays "C".
TEST(LocaleNames, CanonicalFormsAndLanguageParts)
{
    struct Row {
        const char* name;
        const char* canonical;
        const char* language;
    };
    const Row rows[] = {
        {"zh-cn", "zh_CN", "zh"},
        {"en_us", "en_US", "en"},
        {"zh_Hant_TW", "zh_Hant_TW", "zh"},
        {"zh_CN", "zh_CN", "zh"},
        {"C", "en_ISO", "C"},
        {"en", "en", "en"},
        {"EN", "EN", "en"},
        {"de_DE", "de_DE", "de"},
        {"fil-ph", "fil_PH", "fil"},
        {"english", "english", "english"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(messages_all::canonicalizedLocale(row.name), QString::fromUtf8(row.canonical)) << row.name;
        EXPECT_EQ(messages_all::shortLocale(row.name), QString::fromUtf8(row.language)) << row.name;
    }
}

// A catalogue may be found under the full canonical name or under the language alone: "ja_JP" is
// served by "ja". Chinese is registered under names with a country, so "zh", and with it "zh_HK",
// finds nothing. "zh_TW" is a name of its own that shares the zh_CN catalogue.
TEST(LocaleNames, InitializeMessagesRegistersTheServingCatalogue)
{
    struct Row {
        const char* name;
        bool found;
        // Null when no catalogue serves the name; the loop reads this field only after checking
        // found.
        const char* registeredAs; // the name the catalogue is registered under
        const MessageLookup* catalogue;
    };
    const Row rows[] = {
        {"en_US", true, "en", &messages_en::messages()},
        {"en-us", true, "en", &messages_en::messages()},
        {"en", true, "en", &messages_en::messages()},
        {"zh_CN", true, "zh_CN", &messages_zh_CN::messages()},
        {"zh-cn", true, "zh_CN", &messages_zh_CN::messages()},
        {"zh_TW", true, "zh_TW", &messages_zh_CN::messages()},
        {"ja_JP", true, "ja", &messages_ja::messages()},
        {"ru_RU", true, "ru", &messages_ru::messages()},
        {"zh", false, nullptr, nullptr},
        {"zh_HK", false, nullptr, nullptr},
        {"zh_Hant_TW", false, nullptr, nullptr},
        {"de_DE", false, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new facility for each row, because registrations last and would otherwise leak into
        // the checks of the following rows.
        MessageFacility facility;
        EXPECT_EQ(facility.initializeMessages(row.name), row.found);
        if (row.found) {
            EXPECT_TRUE(facility.isRegistered(row.registeredAs));
            facility.setCurrentLocale(row.registeredAs);
            // Compares addresses, so it proves that the very same catalogue object is in force and
            // not merely one with equal texts.
            EXPECT_EQ(facility.currentCatalogue(), row.catalogue);
        }
        // Nothing else may have been registered: after a failed call none of the names, after a
        // successful one just the expected name.
        for (const QString& name : messages_all::catalogueNames()) {
            if (!row.found || name != QString::fromUtf8(row.registeredAs)) {
                EXPECT_FALSE(facility.isRegistered(name)) << name.toStdString();
            }
        }
    }
}

// The current name is the full canonical one, even when the catalogue sits under the shorter name:
// "ja_JP" stays current while "ja" serves it. A locale without a catalogue, such as "de_DE", also
// becomes current, and the accessors then give their English defaults. That is also why "zh" and
// "zh_Hans_CN" read English here.
TEST(AppLocalizations, LoadChoosesTheCatalogueAndMakesTheCanonicalNameCurrent)
{
    struct Row {
        const char* locale;
        const char* currentName;
        const char* confirm;
        const char* tun;
    };
    const Row rows[] = {
        {"zh_TW", "zh_TW", "确定", "虚拟网卡"},
        {"zh_CN", "zh_CN", "确定", "虚拟网卡"},
        {"ja_JP", "ja_JP", "確認", "TUN"},
        {"ru_RU", "ru_RU", "Подтвердить", "TUN"},
        {"en", "en", "Confirm", "TUN"},
        {"en_GB", "en_GB", "Confirm", "TUN"},
        {"de_DE", "de_DE", "Confirm", "TUN"},
        {"zh", "zh", "Confirm", "TUN"},
        {"zh_Hans_CN", "zh_Hans_CN", "Confirm", "TUN"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        MessageFacility facility;
        const AppLocalizations l10n = AppLocalizations::load(locale(row.locale), facility);
        EXPECT_EQ(facility.currentLocale(), QString::fromUtf8(row.currentName));
        EXPECT_EQ(l10n.confirm(), QString::fromUtf8(row.confirm));
        EXPECT_EQ(l10n.tun(), QString::fromUtf8(row.tun));
        // current() must hand out texts from the same facility that load() has just set.
        EXPECT_EQ(AppLocalizations::current(facility).confirm(), l10n.confirm());
    }

    // Builds the Locale by hand with the whole name in the language field, to show that load()
    // itself puts the name into canonical form and does not depend on the parser for it.
    MessageFacility facility;
    const AppLocalizations l10n = AppLocalizations::load(Locale{QStringLiteral("zh-cn"), {}, {}}, facility);
    EXPECT_EQ(facility.currentLocale(), QStringLiteral("zh_CN"));
    EXPECT_TRUE(facility.isRegistered(QStringLiteral("zh_CN")));
    EXPECT_EQ(l10n.systemProxy(), QStringLiteral("系统代理"));

    // A country code that is set but empty leaves the language alone.
    MessageFacility english;
    AppLocalizations::load(Locale{QStringLiteral("en"), {}, QString()}, english);
    EXPECT_EQ(english.currentLocale(), QStringLiteral("en"));
}

// The English texts exist twice, in the catalogue and as defaults in the accessors. The two must
// agree, or a user without a catalogue would read different English from one with the English
// catalogue.
TEST(AppLocalizations, EnglishDefaultsAtTheCallSiteMatchTheEnglishCatalogue)
{
    MessageFacility facility;
    const AppLocalizations l10n = AppLocalizations::load(locale("de_DE"), facility);
    // Without this the loop could compare the English catalogue with itself and prove nothing
    // about the defaults.
    ASSERT_EQ(facility.currentCatalogue(), nullptr);
    const MessageLookup& en = messages_en::messages();
    // Pairs a key with a pointer to its accessor, so a crossed pair, an accessor reading another
    // key's text, shows up too. Accessors that take an argument have another signature and are
    // checked after the loop.
    const std::pair<const char*, QString (AppLocalizations::*)() const> accessors[] = {
        {"tip", &AppLocalizations::tip},
        {"cancel", &AppLocalizations::cancel},
        {"confirm", &AppLocalizations::confirm},
        {"cacheCorrupt", &AppLocalizations::cacheCorrupt},
        {"addProfile", &AppLocalizations::addProfile},
        {"doYouWantToPass", &AppLocalizations::doYouWantToPass},
        {"createProfile", &AppLocalizations::createProfile},
        {"discoverNewVersion", &AppLocalizations::discoverNewVersion},
        {"goDownload", &AppLocalizations::goDownload},
        {"checkUpdate", &AppLocalizations::checkUpdate},
        {"checkUpdateError", &AppLocalizations::checkUpdateError},
        {"unknownNetworkError", &AppLocalizations::unknownNetworkError},
        {"networkException", &AppLocalizations::networkException},
        {"downloadOnlyWebAddresses", &AppLocalizations::downloadOnlyWebAddresses},
        {"downloadTooLarge", &AppLocalizations::downloadTooLarge},
        {"tun", &AppLocalizations::tun},
        {"systemProxy", &AppLocalizations::systemProxy},
        {"add", &AppLocalizations::add},
        {"bypassDomain", &AppLocalizations::bypassDomain},
        {"bypassDomainDesc", &AppLocalizations::bypassDomainDesc},
        {"copyEnvVar", &AppLocalizations::copyEnvVar},
        {"detectionTip", &AppLocalizations::detectionTip},
        {"download", &AppLocalizations::download},
        {"edit", &AppLocalizations::edit},
        {"intranetIP", &AppLocalizations::intranetIP},
        {"memoryInfo", &AppLocalizations::memoryInfo},
        {"networkDetection", &AppLocalizations::networkDetection},
        {"networkSpeed", &AppLocalizations::networkSpeed},
        {"noData", &AppLocalizations::noData},
        {"noNetwork", &AppLocalizations::noNetwork},
        {"options", &AppLocalizations::options},
        {"outboundMode", &AppLocalizations::outboundMode},
        {"resetPageChangesTip", &AppLocalizations::resetPageChangesTip},
        {"selectAll", &AppLocalizations::selectAll},
        {"stackMode", &AppLocalizations::stackMode},
        {"systemProxyDesc", &AppLocalizations::systemProxyDesc},
        {"trafficUsage", &AppLocalizations::trafficUsage},
        {"tunDesc", &AppLocalizations::tunDesc},
        {"upload", &AppLocalizations::upload},
        {"value", &AppLocalizations::value},
        {"vpnEnableDesc", &AppLocalizations::vpnEnableDesc},
    };
    // The right-hand side is an optional, so a key absent from the catalogue compares unequal and
    // fails instead of being skipped.
    for (const auto& [key, accessor] : accessors)
        EXPECT_EQ((l10n.*accessor)(), en.message(key)) << key;
    EXPECT_EQ(l10n.emptyTip(QStringLiteral("Name")), en.message("emptyTip", QStringLiteral("Name")));
    EXPECT_EQ(l10n.existsTip(QStringLiteral("Name")), en.message("existsTip", QStringLiteral("Name")));

    // With a catalogue in force the accessors read it.
    AppLocalizations::load(locale("ru_RU"), facility);
    EXPECT_EQ(l10n.emptyTip(QStringLiteral("Имя")), QStringLiteral("Имя не может быть пустым"));
    EXPECT_EQ(l10n.cancel(), QStringLiteral("Отмена"));
}

// An instance keeps no texts of its own, so code may hold on to one across language changes.
TEST(AppLocalizations, AnInstanceFromBeforeALanguageChangeGivesTheNewTexts)
{
    MessageFacility facility;
    const AppLocalizations kept = AppLocalizations::load(locale("en"), facility);
    EXPECT_EQ(kept.tip(), QStringLiteral("tip"));
    EXPECT_EQ(kept.cancel(), QStringLiteral("Cancel"));
    AppLocalizations::load(locale("zh_CN"), facility);
    EXPECT_EQ(kept.tip(), QStringLiteral("提示"));
    // Registered catalogues stay: going back to English needs no new catalogue.
    AppLocalizations::load(locale("en_US"), facility);
    EXPECT_EQ(kept.tip(), QStringLiteral("tip"));
    // German has no catalogue, so the text falls back to the default in the accessor and does not
    // stay with a language loaded earlier.
    AppLocalizations::load(locale("de_DE"), facility);
    EXPECT_EQ(kept.confirm(), QStringLiteral("Confirm"));
}

// The second half needs a process in which nothing has yet loaded into the process-wide instance.
// A test that calls load() without a facility before this one would make it fail.
TEST(AppLocalizations, CurrentFailsBeforeTheFirstLoad)
{
    MessageFacility facility;
    EXPECT_THROW(AppLocalizations::current(facility), std::logic_error);

    // The process-wide instance: unset until the client's first load.
    EXPECT_THROW(currentAppLocalizations(), std::logic_error);
    AppLocalizations::load(locale("zh_TW"));
    const AppLocalizations& first = currentAppLocalizations();
    EXPECT_EQ(first.confirm(), QStringLiteral("确定"));
    AppLocalizations::load(locale("en"));
    // The address stays the same over a second load, so a reference taken once remains usable and
    // shows the new language.
    EXPECT_EQ(&currentAppLocalizations(), &first);
    EXPECT_EQ(first.confirm(), QStringLiteral("Confirm"));
}

// Offered are zh_CN, zh_TW and en. An exact match or one of language and country beats a match of
// language alone, which beats a match of country alone; with no match the first offered locale is
// used. A match of language alone on the first preference ends the search, unless the next
// preference has the same language: "en_AU", "zh_TW" gives en, but "zh", "zh_TW" gives zh_TW.
// Japanese and Russian have catalogues but are not offered, so they end at zh_CN.
TEST(LocaleChoice, TheViewResolvesAgainstTheOfferedLocales)
{
    struct Row {
        QList<const char*> preferred;
        const char* resolved;
    };
    const Row rows[] = {
        {{"en_GB"}, "en"},
        {{"en"}, "en"},
        {{"zh_HK"}, "zh_CN"},
        {{"zh"}, "zh_CN"},
        {{"zh_TW"}, "zh_TW"},
        {{"zh_Hant_TW"}, "zh_TW"},
        {{"zh_Hans_CN"}, "zh_CN"},
        {{"ja_JP"}, "zh_CN"},
        {{"ru_RU"}, "zh_CN"},
        {{"de_DE"}, "zh_CN"},
        {{"de_DE", "en_US"}, "en"},
        {{"de_DE", "ja_JP"}, "zh_CN"},
        {{"fr_TW"}, "zh_TW"}, // same country
        {{"en_US", "en_GB"}, "en"},
        {{"zh", "zh_TW"}, "zh_TW"}, // the next one of the same language matches better
        {{"en_AU", "zh_TW"}, "en"},
        {{"de_DE", "en_AU", "zh_TW"}, "zh_TW"}, // a language match does not stop a better later one
        {{}, "zh_CN"},
    };
    for (const Row& row : rows) {
        QList<Locale> preferred;
        for (const char* text : row.preferred)
            preferred.append(locale(text));
        EXPECT_EQ(resolveLocale(preferred).toString(), QString::fromUtf8(row.resolved))
            << (row.preferred.isEmpty() ? "none" : row.preferred.first());
    }
    // The order is part of the contract, because the first entry is the fallback for the unmatched
    // rows above.
    const QList<Locale> offered = offeredLocales();
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[0].toString(), QStringLiteral("zh_CN"));
    EXPECT_EQ(offered[1].toString(), QStringLiteral("zh_TW"));
    EXPECT_EQ(offered[2].toString(), QStringLiteral("en"));
}

// Support is judged by language alone: "zh_HK" counts although just zh_CN and zh_TW are offered.
// Having a catalogue is not enough, as "ja_JP" shows.
TEST(LocaleChoice, DelegateSupportsTheOfferedLanguagesAndNeverReloads)
{
    const AppLocalizationDelegate delegate = AppLocalizations::delegate();
    EXPECT_TRUE(delegate.isSupported(locale("zh_HK")));
    EXPECT_TRUE(delegate.isSupported(locale("en_GB")));
    EXPECT_FALSE(delegate.isSupported(locale("ja_JP")));
    EXPECT_FALSE(delegate.isSupported(locale("ru")));
    EXPECT_FALSE(delegate.shouldReload(AppLocalizationDelegate()));
}

// Start-up takes the system locale as it is, without resolving it against the offered ones. A
// Japanese system therefore gives Japanese texts until the first build of the view, which resolves
// to zh_CN and switches the same facility.
TEST(LocaleChoice, StartUpLoadsTheSystemLocaleUntilTheViewResolvesIt)
{
    struct Row {
        const char* system;
        const char* startupConfirm;
        const char* viewConfirm;
    };
    const Row rows[] = {
        {"ja_JP", "確認", "确定"},       {"ru_RU", "Подтвердить", "确定"}, {"de_DE", "Confirm", "确定"},
        {"en_US", "Confirm", "Confirm"}, {"zh_TW", "确定", "确定"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.system);
        MessageFacility facility;
        const Locale system = locale(row.system);
        const Locale startup = startupLocale(std::nullopt, system);
        EXPECT_EQ(startup, system);
        const AppLocalizations l10n = AppLocalizations::load(startup, facility);
        EXPECT_EQ(facility.currentLocale(), QString::fromUtf8(row.system));
        EXPECT_EQ(l10n.confirm(), QString::fromUtf8(row.startupConfirm));

        // The delegate gets the facility that start-up used; with another one, l10n would not see
        // the change.
        LocalizationScope scope{AppLocalizationDelegate(facility)};
        scope.build(std::nullopt, {system});
        EXPECT_EQ(l10n.confirm(), QString::fromUtf8(row.viewConfirm));
        // For "en_US" the text is the same before and after, but the current name still changes to
        // the resolved "en".
        EXPECT_EQ(facility.currentLocale(), scope.resolvedLocale()->toString());
    }
}

// The setting takes precedence over the system locale, both at start-up and in the view.
TEST(LocaleChoice, TheLanguageSettingWinsAndTheViewLoadsOnlyOnChange)
{
    EXPECT_EQ(startupLocale(QStringLiteral("zh_TW"), locale("ja_JP")), locale("zh_TW"));
    EXPECT_EQ(startupLocale(QStringLiteral("zh_Hans_CN"), locale("ja_JP")).scriptCode, QStringLiteral("Hans"));
    // A setting that cannot be parsed, here one with four parts, counts as not set.
    EXPECT_EQ(startupLocale(QStringLiteral("a_b_c_d"), locale("ja_JP")), locale("ja_JP"));

    MessageFacility facility;
    LocalizationScope scope{AppLocalizationDelegate(facility)};
    const QList<Locale> system{locale("ja_JP")};
    const AppLocalizations l10n = scope.build(getLocaleForString(QStringLiteral("zh_TW")), system);
    EXPECT_EQ(facility.currentLocale(), QStringLiteral("zh_TW"));
    EXPECT_EQ(l10n.confirm(), QStringLiteral("确定"));

    // A rebuild that resolves to the same locale does not load again.
    facility.setCurrentLocale(QStringLiteral("marker"));
    scope.build(getLocaleForString(QStringLiteral("zh_TW")), system);
    EXPECT_EQ(facility.currentLocale(), QStringLiteral("marker"));

    // A different resolved locale does load, and the instance from the first build follows it.
    scope.build(getLocaleForString(QStringLiteral("en")), system);
    EXPECT_EQ(facility.currentLocale(), QStringLiteral("en"));
    EXPECT_EQ(l10n.confirm(), QStringLiteral("Confirm"));
    scope.build(std::nullopt, system); // setting cleared: follow the system, resolved to zh_CN
    EXPECT_EQ(facility.currentLocale(), QStringLiteral("zh_CN"));
}

} // namespace
} // namespace tovra
