#pragma once
// Writes the trusted-roots file the library checks server certificates against: the system's anchor
// certificates, adjusted by the administrator's and then the user's trust settings for TLS servers.
// The decision and the PEM text are pure over a source of certificates, so they are tested without
// the system store.

#include "SQLClient/SQLError.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace orvek {

// One constraint of a certificate's trust settings.
struct TrustConstraint {
    enum class Policy {
        any,   // no policy key: applies to every policy
        ssl,   // the TLS server policy
        other, // another policy, a value that is no policy, or one whose properties can't be read
    };
    bool hasApplication = false;  // tied to one application
    bool hasPolicyString = false; // tied to a policy-specific text such as a host name
    Policy policy = Policy::any;
    // 1 trust root, 2 trust as root, 3 deny, others decide nothing; absent (or not a number): trust.
    std::optional<std::int64_t> result;
    bool operator==(const TrustConstraint&) const = default;
};

enum class TrustDomain { admin, user };

// Where the anchors and the trust settings come from.
class CertificateSource {
public:
    virtual ~CertificateSource() = default;
    // DER encodings of the anchor certificates, or a status code when they can't be read.
    virtual std::expected<std::vector<QByteArray>, int> anchors() const = 0;
    // Certificates with trust settings in a domain; absent when the domain can't be read.
    virtual std::optional<std::vector<QByteArray>> certificatesWithSettings(TrustDomain domain) const = 0;
    // A certificate's settings in a domain; absent when they can't be read.
    virtual std::optional<std::vector<TrustConstraint>> trustSettings(const QByteArray& der,
                                                                      TrustDomain domain) const = 0;
};

// The Debian system bundle (/etc/ssl/certs/ca-certificates.crt); no per-domain settings.
class SystemCertificateSource : public CertificateSource {
public:
    explicit SystemCertificateSource(
        QString bundlePath = QStringLiteral("/etc/ssl/certs/ca-certificates.crt"))
        : m_bundlePath(std::move(bundlePath)) {}
    std::expected<std::vector<QByteArray>, int> anchors() const override;
    std::optional<std::vector<QByteArray>> certificatesWithSettings(TrustDomain) const override { return {}; }
    std::optional<std::vector<TrustConstraint>> trustSettings(const QByteArray&, TrustDomain) const override {
        return {};
    }

private:
    QString m_bundlePath;
};

namespace TrustedCertificates {

enum class Decision { trust, deny, none };

Decision trustDecision(const std::vector<TrustConstraint>& constraints);
// The PEM text of every trusted certificate, anchors first, in the order each was first met.
std::expected<QString, SQLError> pemBundle(const CertificateSource& source);
// One RFC 7468 CERTIFICATE block.
QString pemBlock(const QByteArray& der);
// The DER bodies of every CERTIFICATE block in PEM text.
std::vector<QByteArray> certificatesInPem(const QByteArray& pem);
// Writes "trusted-roots.pem" into `folder` (created when missing) atomically; returns its path.
std::expected<QString, SQLError> writeBundle(const QString& folder, const CertificateSource& source);
std::expected<QString, SQLError> writeBundle(const QString& folder);

} // namespace TrustedCertificates

} // namespace orvek
