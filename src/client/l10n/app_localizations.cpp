/*
 * Connects the typed text accessors to the message facility. A load turns the locale into a
 * canonical name, registers its catalogue and makes the name current; after that each accessor
 * hands its key and English default to the facility, which picks between the catalogue's text and
 * the default. Instances share the facility's state, so a load through one facility changes what
 * all instances on it return.
 */
#include "l10n/app_localizations.h"

#include "l10n/app_localization_delegate.h"
#include "l10n/messages_all.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tovra {

AppLocalizations AppLocalizations::load(const Locale& locale, MessageFacility& facility)
{
    // Locale::toString leaves out codes that are not set, so an empty country
    // gives the language alone.
    const QString name = messages_all::canonicalizedLocale(locale.toString());
    // The result is not needed: false only means there is no catalogue, which the English defaults
    // cover.
    facility.initializeMessages(name);
    // Done even without a catalogue, so that the texts of an earlier locale do not stay in force.
    facility.setCurrentLocale(name);
    return AppLocalizations(facility);
}

AppLocalizations AppLocalizations::current(MessageFacility& facility)
{
    // A current locale that is not set is how a missing load is recognised.
    if (!facility.currentLocale())
        throw std::logic_error("AppLocalizations.current used before AppLocalizations.load");
    return AppLocalizations(facility);
}

// Defined here because the header only declares the delegate's type; the delegate's own header
// includes that one, so including it there would be circular. The delegate gets the process-wide
// facility.
AppLocalizationDelegate AppLocalizations::delegate() { return AppLocalizationDelegate(); }

// All accessors without an argument pass through here. The default is returned when the current
// locale has no catalogue or its catalogue lacks the key.
QString AppLocalizations::text(std::string_view key, QString englishDefault) const
{
    return facility_->text(key, englishDefault);
}

// Each accessor names its key and writes the English text at the call site.
#define TOVRA_L10N_TEXT(key, english)                                                                                  \
    QString AppLocalizations::key() const { return text(#key, QStringLiteral(english)); }

// The macro turns the accessor's name into the key, so tip() looks up "tip". Renaming an accessor
// therefore changes the key too, and a catalogue still using the old one would silently give way
// to the English text.
TOVRA_L10N_TEXT(tip, "tip")
TOVRA_L10N_TEXT(cancel, "Cancel")
TOVRA_L10N_TEXT(confirm, "Confirm")
TOVRA_L10N_TEXT(cacheCorrupt, "The cache is corrupt. Do you want to clear it?")
TOVRA_L10N_TEXT(addressNotOpenable, "Only http and https addresses with a host can be opened")
TOVRA_L10N_TEXT(browserUnavailable,
                "No browser is available to open the address. Copy the link and open it in a browser.")
TOVRA_L10N_TEXT(browserOpenFailed,
                "The browser could not be asked to open the address. Copy the link and open it in a browser.")
TOVRA_L10N_TEXT(addProfile, "Add Profile")
TOVRA_L10N_TEXT(doYouWantToPass, "Do you want to pass")
TOVRA_L10N_TEXT(createProfile, "Create Profile")
TOVRA_L10N_TEXT(discoverNewVersion, "Discover the new version")
TOVRA_L10N_TEXT(goDownload, "Go to download")
TOVRA_L10N_TEXT(checkUpdate, "Check for updates")
TOVRA_L10N_TEXT(checkUpdateError, "The current application is already the latest version")
TOVRA_L10N_TEXT(unknownNetworkError, "Unknown network error")
TOVRA_L10N_TEXT(networkException, "Network exception, please check your connection and try again")
TOVRA_L10N_TEXT(downloadOnlyWebAddresses, "Only http and https addresses can be downloaded")
TOVRA_L10N_TEXT(downloadTooLarge, "The download is larger than 64 MiB")
TOVRA_L10N_TEXT(tun, "TUN")
TOVRA_L10N_TEXT(systemProxy, "System proxy")

TOVRA_L10N_TEXT(add, "Add")
TOVRA_L10N_TEXT(bypassDomain, "Bypass domain")
TOVRA_L10N_TEXT(bypassDomainDesc, "Only takes effect when the system proxy is on")
TOVRA_L10N_TEXT(copyEnvVar, "Copy environment variables")
TOVRA_L10N_TEXT(detectionTip, "Relies on a third-party service; for reference only")
TOVRA_L10N_TEXT(download, "Download")
TOVRA_L10N_TEXT(edit, "Edit")
TOVRA_L10N_TEXT(intranetIP, "Intranet IP")
TOVRA_L10N_TEXT(memoryInfo, "Memory")
TOVRA_L10N_TEXT(networkDetection, "Network detection")
TOVRA_L10N_TEXT(networkSpeed, "Network speed")
TOVRA_L10N_TEXT(noData, "No data")
TOVRA_L10N_TEXT(noNetwork, "No network")
TOVRA_L10N_TEXT(options, "Options")
TOVRA_L10N_TEXT(outboundMode, "Outbound mode")
TOVRA_L10N_TEXT(resetPageChangesTip, "The current page has changes. Are you sure you want to reset?")
TOVRA_L10N_TEXT(selectAll, "Select all")
TOVRA_L10N_TEXT(stackMode, "Stack mode")
TOVRA_L10N_TEXT(systemProxyDesc, "Point the system's proxy setting at this app")
TOVRA_L10N_TEXT(trafficUsage, "Traffic usage")
TOVRA_L10N_TEXT(tunDesc, "Takes over all system traffic; needs administrator rights")
TOVRA_L10N_TEXT(upload, "Upload")
TOVRA_L10N_TEXT(value, "Value")
TOVRA_L10N_TEXT(vpnEnableDesc, "Route all system traffic through the VPN service")

#undef TOVRA_L10N_TEXT

QString AppLocalizations::emptyTip(const QVariant& label) const
{
    // The catalogue gets the label itself and places it in its own sentence. The English default
    // is put together on every call, before the lookup; a label with the text Name gives "Name
    // cannot be empty".
    return facility_->text("emptyTip", label, messageArgumentText(label) + u" cannot be empty"_s);
}

QString AppLocalizations::existsTip(const QVariant& label) const
{
    // Same path as emptyTip, with the label inside the sentence: "Current Name already exists".
    return facility_->text("existsTip", label, u"Current "_s + messageArgumentText(label) + u" already exists"_s);
}

} // namespace tovra
