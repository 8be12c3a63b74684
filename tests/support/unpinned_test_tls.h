// A second certificate and key for 127.0.0.1 and localhost (self-signed,
// valid for twenty years), which no pin table names: a stand-in that shows it
// passes the platform's checks (once trusted) but fails a leaf pin. The pin
// table of the tests pins "localhost" to testTlsCertificate() and leaves
// "127.0.0.1" unpinned.
#pragma once

#include "support/test_tls.h"

#include <QCryptographicHash>
#include <QHash>
#include <QStringList>

namespace tovra::test {

inline constexpr char unpinnedTlsCertificatePem[] = R"(
-----BEGIN CERTIFICATE-----
MIIBmjCCAT+gAwIBAgIUDlJCgi7Kx+vZaaWhdi2Hys+GSyUwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMB4XDTI2MTIxNDE5NTY1M1oXDTQ2MTIwOTE5
NTY1M1owFDESMBAGA1UEAwwJMTI3LjAuMC4xMFkwEwYHKoZIzj0CAQYIKoZIzj0D
AQcDQgAEhLUBAToxr/ghbvE9z+Ze6ip1h5EWNOgs3CfJOCgzOTnUqdYTy3ZwiIgh
8ZPj9YbLdaO319m1Ij2Hn3doVv7sU6NvMG0wHQYDVR0OBBYEFGv3CdkRYFoRSuDJ
XLMM99wOCFesMB8GA1UdIwQYMBaAFGv3CdkRYFoRSuDJXLMM99wOCFesMBoGA1Ud
EQQTMBGHBH8AAAGCCWxvY2FsaG9zdDAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49
BAMCA0kAMEYCIQDI+v0lTh3oqkT7QmcnCNE6CQlZv42x4lUCdNA3OAsNPwIhANBw
nPfrCa+67wKSCr2dFXUXU/bLTQSvAtzxSH5k/Q7E
-----END CERTIFICATE-----
)";

inline constexpr char unpinnedTlsKeyPem[] = R"(
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgwFm2qAiAlcI2NzC5
lG0ofk60Rhx7YgSVRbYslpzAeQGhRANCAASEtQEBOjGv+CFu8T3P5l7qKnWHkRY0
6CzcJ8k4KDM5OdSp1hPLdnCIiCHxk+P1hst1o7fX2bUiPYefd2hW/uxT
-----END PRIVATE KEY-----
)";

inline QSslCertificate unpinnedTlsCertificate()
{
    return QSslCertificate(QByteArray(unpinnedTlsCertificatePem).trimmed(), QSsl::Pem);
}

inline QSslConfiguration unpinnedTlsServerConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(unpinnedTlsCertificate());
    config.setPrivateKey(QSslKey(QByteArray(unpinnedTlsKeyPem).trimmed(), QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

// Standard base64 of the SHA-256 of the certificate's DER encoding.
inline QString leafPinOf(const QSslCertificate& certificate)
{
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toBase64());
}

// "localhost" pinned to the first test certificate; "127.0.0.1" unpinned.
inline QHash<QString, QStringList> testPinTable()
{
    return {{QStringLiteral("localhost"), {leafPinOf(testTlsCertificate())}}};
}

} // namespace tovra::test
