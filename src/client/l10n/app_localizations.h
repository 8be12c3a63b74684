#pragma once
// Looks up the client's generic texts by message key in the catalogue of the
// current locale. Every accessor carries the English text as its default, for
// a locale without a catalogue or a catalogue without the key.
//
// An instance holds nothing but the facility it reads, so one kept from an
// earlier load gives the texts of the locale loaded last.
#include "common/locale_string.h"
#include "l10n/message_facility.h"

#include <QString>
#include <QVariant>

namespace tovra {

class AppLocalizationDelegate;

class AppLocalizations {
public:
    // Registers the catalogue of the locale, if there is one, and makes the
    // locale's canonical name current. Never fails: a locale without a
    // catalogue gives the English defaults.
    static AppLocalizations load(const Locale& locale, MessageFacility& facility = messageFacility());

    // The instance of the last load; throws std::logic_error before any load.
    static AppLocalizations current(MessageFacility& facility = messageFacility());

    static AppLocalizationDelegate delegate();

    // Texts the client shows.
    QString tip() const;
    QString cancel() const;
    QString confirm() const;
    QString cacheCorrupt() const;
    // Opening an address in the desktop's browser failed; each says what
    // to do instead.
    QString addressNotOpenable() const;
    QString browserUnavailable() const;
    QString browserOpenFailed() const;
    QString addProfile() const;
    QString doYouWantToPass() const;
    QString createProfile() const;
    QString discoverNewVersion() const;
    QString goDownload() const;
    QString checkUpdate() const;
    QString checkUpdateError() const;
    QString unknownNetworkError() const;
    QString networkException() const;
    QString downloadOnlyWebAddresses() const;
    QString downloadTooLarge() const;
    QString tun() const;
    QString systemProxy() const;

    // Texts of views that are built but not shown.
    QString add() const;
    QString bypassDomain() const;
    QString bypassDomainDesc() const;
    QString copyEnvVar() const;
    QString detectionTip() const;
    QString download() const;
    QString edit() const;
    QString intranetIP() const;
    QString memoryInfo() const;
    QString networkDetection() const;
    QString networkSpeed() const;
    QString noData() const;
    QString noNetwork() const;
    QString options() const;
    QString outboundMode() const;
    QString resetPageChangesTip() const;
    QString selectAll() const;
    QString stackMode() const;
    QString systemProxyDesc() const;
    QString trafficUsage() const;
    QString tunDesc() const;
    QString upload() const;
    QString value() const;
    QString vpnEnableDesc() const;
    QString emptyTip(const QVariant& label) const;
    QString existsTip(const QVariant& label) const;

private:
    explicit AppLocalizations(MessageFacility& facility) : facility_(&facility) {}

    QString text(std::string_view key, QString englishDefault) const;

    MessageFacility* facility_;
};

} // namespace tovra
