/*
 * Small helpers that hold no per-call state: ids, duplicate labels, download names, release-note
 * items, the local address, the pipe name and the user agent. Header text is first split into
 * parameters, and an extended file name then goes through percent-decoding; malformed input at
 * either stage comes back as no value instead of an exception. The local address is found in two
 * stages, listing with filtering and then a pure choice that works on any given list. Values that
 * must stay the same for the whole process are function-local statics, built on first use.
 */
#include "common/utils.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tovra {

namespace {

// Adds one to a run of decimal digits of any length ("007" -> "8", "99" -> "100").
QString incrementDecimal(QStringView digits)
{
    QString s = digits.toString();
    // The last digit always stays, so "000" becomes "0" and then "1".
    while (s.size() > 1 && s.front() == u'0')
        s.remove(0, 1);
    int i = s.size() - 1;
    // Carries from the right: in "199" both nines turn to 0 and the 1 becomes 2, giving "200". The
    // loop runs off the front only when every digit was 9, which leaves i at -1.
    for (; i >= 0; --i) {
        if (s[i] == u'9') {
            s[i] = u'0';
        } else {
            s[i] = QChar(s[i].unicode() + 1);
            break;
        }
    }
    if (i < 0)
        s.prepend(u'1');
    return s;
}

// A "content-disposition" value split into its parameters; none when the
// value is malformed (an unterminated quote, junk after a value).
std::optional<QList<std::pair<QString, QString>>> parseHeaderParameters(const QString& header)
{
    QList<std::pair<QString, QString>> params;
    const qsizetype n = header.size();
    // What stands before the first semicolon, the disposition type, is skipped. A header without a
    // semicolon gives an empty list, which is not the same as the malformed result.
    qsizetype i = header.indexOf(u';');
    if (i < 0)
        return params;
    ++i;
    auto skipBlanks = [&] {
        while (i < n && (header[i] == u' ' || header[i] == u'\t'))
            ++i;
    };
    while (true) {
        skipBlanks();
        if (i >= n)
            return params;
        const qsizetype nameStart = i;
        while (i < n && header[i] != u'=' && header[i] != u';')
            ++i;
        const QString name = header.mid(nameStart, i - nameStart).trimmed();
        QString value;
        if (i < n && header[i] == u'=') {
            ++i;
            skipBlanks();
            if (i < n && header[i] == u'"') {
                ++i;
                bool closed = false;
                while (i < n) {
                    // A backslash takes the next character literally, so an escaped quote does not
                    // end the value. Semicolons inside the quotes belong to the value too.
                    const QChar c = header[i++];
                    if (c == u'\\' && i < n) {
                        value += header[i++];
                    } else if (c == u'"') {
                        closed = true;
                        break;
                    } else {
                        value += c;
                    }
                }
                if (!closed)
                    return std::nullopt;
                skipBlanks();
                if (i < n && header[i] != u';')
                    return std::nullopt;
            } else {
                const qsizetype valueStart = i;
                while (i < n && header[i] != u';')
                    ++i;
                value = header.mid(valueStart, i - valueStart).trimmed();
            }
        }
        // A parameter without "=" is kept with an empty value, but one without a name, as in ";;",
        // makes the whole header malformed. A single semicolon at the end is accepted.
        if (name.isEmpty())
            return std::nullopt;
        params.append({name, value});
        if (i < n)
            ++i; // the ';'
    }
}

// Strict percent-decoding into UTF-8; none for a bad escape or bad UTF-8.
std::optional<QString> percentDecodeUtf8(const QString& text)
{
    auto hexValue = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return u - u'0';
        if (u >= u'a' && u <= u'f')
            return u - u'a' + 10;
        if (u >= u'A' && u <= u'F')
            return u - u'A' + 10;
        return -1;
    };
    // Collects bytes, not characters, because one character may be spread over several escapes:
    // "%C3%A9" gives the bytes 195 (12 * 16 + 3) and 169, which only together decode to one
    // letter.
    QByteArray bytes;
    qsizetype plainStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%')
            continue;
        bytes += QStringView(text).mid(plainStart, i - plainStart).toUtf8();
        if (i + 2 >= text.size())
            return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes += static_cast<char>(hi * 16 + lo);
        // Together with the loop's own step this passes both hex digits; the next plain run starts
        // right behind them.
        i += 2;
        plainStart = i + 1;
    }
    bytes += QStringView(text).mid(plainStart).toUtf8();
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString out = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return out;
}

} // namespace

bool NetworkInterfaceInfo::isWifi() const
{
    // Only the name decides, in any case. The last two names must match in full, so "eth1" does
    // not count.
    const QString lower = name.toLower();
    return lower.contains(u"wlan") || lower.contains(u"wi-fi") || lower == u"en0" || lower == u"eth0";
}

bool NetworkInterfaceInfo::includesIPv4() const
{
    return std::any_of(addresses.begin(), addresses.end(),
                       [](const QHostAddress& a) { return a.protocol() == QAbstractSocket::IPv4Protocol; });
}

QString Utils::uuidV4() const { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString Utils::id() const
{
    // The letters come from the system's generator: ids name temporary files
    // and core requests.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    QString s = QString::number(static_cast<qint64>(micros));
    auto* rng = QRandomGenerator::system();
    // bounded(26) gives 0 to 25, so two ids made in the same microsecond still differ by their
    // letters.
    for (int i = 0; i < 8; ++i)
        s += QChar(u'a' + rng->bounded(26));
    return s;
}

QString Utils::getOverwriteLabel(const QString& label) const
{
    // Only a number in brackets at the very end counts: "a(1)(7)" becomes "a(1)(8)", while "a()"
    // becomes "a()(1)".
    static const QRegularExpression trailing(u"\\(([0-9]+)\\)$"_s);
    const auto m = trailing.match(label);
    if (!m.hasMatch())
        return label + u"(1)"_s;
    return label.left(m.capturedStart(0)) + u'(' + incrementDecimal(m.capturedView(1)) + u')';
}

std::optional<QString> Utils::getFileNameForDisposition(const std::optional<QString>& header) const
{
    if (!header)
        return std::nullopt;
    const auto params = parseHeaderParameters(*header);
    if (!params)
        return std::nullopt;
    // The extended name wins wherever it stands in the header. Once it has the '' separator its
    // decoding result is final, even when that is none; without the separator the plain name is
    // used.
    for (const auto& [name, value] : *params) {
        if (name != u"filename*")
            continue;
        const QStringList parts = value.split(u"''"_s);
        if (parts.size() >= 2)
            return percentDecodeUtf8(parts[1]);
        break;
    }
    for (const auto& [name, value] : *params) {
        if (name == u"filename")
            return value;
    }
    return std::nullopt;
}

QStringList Utils::parseReleaseBody(const std::optional<QString>& body) const
{
    if (!body)
        return {};
    // The capture runs to the end of the line, so "- a - b" is one item, "a - b".
    static const QRegularExpression item(u"- \\s*(.*)"_s);
    QStringList items;
    auto it = item.globalMatch(*body);
    while (it.hasNext()) {
        const QString text = it.next().captured(1);
        if (!text.isEmpty())
            items.append(text);
    }
    return items;
}

QString Utils::pickLocalIpAddress(QList<NetworkInterfaceInfo> interfaces)
{
    // The name test outranks the address family: "wlan0" with only IPv6 goes ahead of "eth1" with
    // IPv4. Stable sorting keeps the given order among equals, and the list is a copy, so the
    // caller's stays as it was.
    std::stable_sort(interfaces.begin(), interfaces.end(),
                     [](const NetworkInterfaceInfo& a, const NetworkInterfaceInfo& b) {
                         if (a.isWifi() != b.isWifi())
                             return a.isWifi();
                         return a.includesIPv4() && !b.includesIPv4();
                     });
    for (auto& nic : interfaces) {
        if (nic.addresses.isEmpty())
            continue;
        // Puts IPv4 first within the chosen interface; its other addresses keep their order.
        std::stable_sort(nic.addresses.begin(), nic.addresses.end(), [](const QHostAddress& a, const QHostAddress& b) {
            return a.protocol() == QAbstractSocket::IPv4Protocol && b.protocol() != QAbstractSocket::IPv4Protocol;
        });
        return nic.addresses.first().toString();
    }
    return QString();
}

QString Utils::getLocalIpAddress() const
{
    QList<NetworkInterfaceInfo> interfaces;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo info{nic.name(), {}};
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            const QHostAddress& ip = entry.ip();
            if (!ip.isLoopback() && !ip.isLinkLocal())
                info.addresses.append(ip);
        }
        // An interface left with no address after the filter is dropped.
        if (!info.addresses.isEmpty())
            interfaces.append(info);
    }
    return pickLocalIpAddress(interfaces);
}

const Utils& utils()
{
    static const Utils instance;
    return instance;
}

// The number is not padded, so 42 ends the name as "_42".
const QString& windowsPipeName()
{
    // Drawn from the system's generator: another local process must not be
    // able to guess the name and serve the pipe first.
    static const QString name =
        u"\\\\.\\pipe\\tovraCore_"_s + QString::number(QRandomGenerator::system()->bounded(10000));
    return name;
}

// The "v" is added here, so the version is passed without one.
QString userAgentForVersion(const QString& version) { return u"tovra/v"_s + version + u" Platform/windows"_s; }

// TOVRA_VERSION has to be a string literal at build time, as QStringLiteral takes nothing else.
QString clientUserAgent() { return userAgentForVersion(QStringLiteral(TOVRA_VERSION)); }

} // namespace tovra
