#pragma once
// Stateless helpers: identifiers, duplicate labels, download file names,
// release notes, the local address to show, the pipe name and the user agent.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovra {

// One network interface as getLocalIpAddress sees it.
struct NetworkInterfaceInfo {
    QString name;
    QList<QHostAddress> addresses;

    bool isWifi() const;
    bool includesIPv4() const;
};

class Utils {
public:
    // A random (version 4) identifier from QUuid, in the 8-4-4-4-12 form.
    QString uuidV4() const;
    // Microseconds since the epoch followed by 8 random letters a-z.
    QString id() const;
    // The next label for a duplicate: "a" -> "a(1)", "a(7)" -> "a(8)".
    QString getOverwriteLabel(const QString& label) const;
    // The file name of a "content-disposition" header; none for no header and
    // for a header that cannot be parsed.
    std::optional<QString> getFileNameForDisposition(const std::optional<QString>& header) const;
    // The items of a release-notes text ("- item" anywhere in a line).
    QStringList parseReleaseBody(const std::optional<QString>& body) const;
    // The LAN address to show, "" when there is none.
    QString getLocalIpAddress() const;
    // The choice behind getLocalIpAddress, for interfaces already listed
    // without loopback and link-local addresses.
    static QString pickLocalIpAddress(QList<NetworkInterfaceInfo> interfaces);
};

const Utils& utils();

// "\\.\pipe\tovraCore_" followed by a number 0-9999, drawn once per run.
const QString& windowsPipeName();

// "tovra/v<version> Platform/windows": the client's user agent.
QString userAgentForVersion(const QString& version);
QString clientUserAgent();

} // namespace tovra
