#pragma once
// Throw-away certificates for TLS tests: a CA and a server certificate it signs, as PEM texts made with
// OpenSSL at run time (ECDSA P-256, valid from an hour ago for two days).

#include <QString>
#include <QStringList>

namespace orvek::test {

struct TestCertificate {
    QString certificatePem;
    QString privateKeyPem;
    QString subject; // the common name
};

// A self-signed CA certificate (basicConstraints CA:TRUE, keyCertSign).
TestCertificate makeTestCa(const QString& commonName = QStringLiteral("Orvek Test CA"));

// A server certificate signed by `ca`, naming `hosts` in subjectAltName: IP addresses as IP entries,
// the rest as DNS names; the first host is also the common name. Empty texts on failure.
TestCertificate makeServerCertificate(const TestCertificate& ca,
                                      const QStringList& hosts = {QStringLiteral("127.0.0.1"),
                                                                  QStringLiteral("localhost")});

} // namespace orvek::test
