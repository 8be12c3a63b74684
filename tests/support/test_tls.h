// A certificate and key for 127.0.0.1 and localhost, made for the loopback
// test servers only (self-signed, valid for twenty years). A client under test
// trusts it by adding testTlsCertificate() to its CA certificates.
#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace tovra::test {

inline constexpr char testTlsCertificatePem[] = R"(
-----BEGIN CERTIFICATE-----
MIIBmTCCAT+gAwIBAgIUHMGD4ozGFPWQF4j/ibPWO9LU21AwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMB4XDTI2MTIxNDE4Mzg1MloXDTQ2MTIwOTE4
Mzg1MlowFDESMBAGA1UEAwwJMTI3LjAuMC4xMFkwEwYHKoZIzj0CAQYIKoZIzj0D
AQcDQgAE/TvklYSLEkvZYrAl9/VYz0IkIV69eYkrAo6v2C/HZyTog0v3YFAQVoKC
9/37qxX+hg8Trsxvqz4JIjG/jpVmgaNvMG0wHQYDVR0OBBYEFKDHuTOuV09oJTUd
ArJXz2ZSo1zWMB8GA1UdIwQYMBaAFKDHuTOuV09oJTUdArJXz2ZSo1zWMA8GA1Ud
EwEB/wQFMAMBAf8wGgYDVR0RBBMwEYcEfwAAAYIJbG9jYWxob3N0MAoGCCqGSM49
BAMCA0gAMEUCIQDasUT2I/jUkIFEQTL00VIM0gHuzv6BGDgQfHlEx39yuwIgBoSN
SiKejgqMpFfl5oHm/AszAQ8Lkr/FECeeehk0QYs=
-----END CERTIFICATE-----
)";

inline constexpr char testTlsKeyPem[] = R"(
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgYTsVP3rizbWKkWE/
rOqiXa6ZYUShK2j+fMBmla45152hRANCAAT9O+SVhIsSS9lisCX39VjPQiQhXr15
iSsCjq/YL8dnJOiDS/dgUBBWgoL3/furFf6GDxOuzG+rPgkiMb+OlWaB
-----END PRIVATE KEY-----
)";

inline QSslCertificate testTlsCertificate()
{
    return QSslCertificate(QByteArray(testTlsCertificatePem).trimmed(), QSsl::Pem);
}

// The server side: what LoopbackHttpServer shows over TLS.
inline QSslConfiguration testTlsServerConfiguration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(testTlsCertificate());
    config.setPrivateKey(QSslKey(QByteArray(testTlsKeyPem).trimmed(), QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    return config;
}

// While it lives, clients made meanwhile trust testTlsCertificate() (it is
// added to the process's default TLS configuration).
class TrustTestCertificate {
public:
    TrustTestCertificate() : previous_(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = previous_;
        trusting.addCaCertificate(testTlsCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TrustTestCertificate() { QSslConfiguration::setDefaultConfiguration(previous_); }
    TrustTestCertificate(const TrustTestCertificate&) = delete;
    TrustTestCertificate& operator=(const TrustTestCertificate&) = delete;

private:
    QSslConfiguration previous_;
};

} // namespace tovra::test
