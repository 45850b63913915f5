#include "SQLClient/TrustedCertificates.h"

#include "Persistence/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace orvek {

std::expected<std::vector<QByteArray>, int> SystemCertificateSource::anchors() const {
    QFile file(m_bundlePath);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(int(file.error()));
    return TrustedCertificates::certificatesInPem(file.readAll());
}

namespace TrustedCertificates {

Decision trustDecision(const std::vector<TrustConstraint>& constraints) {
    if (constraints.empty()) return Decision::trust;
    for (const TrustConstraint& c : constraints) {
        if (c.hasApplication || c.hasPolicyString) continue;
        if (c.policy == TrustConstraint::Policy::other) continue;
        if (!c.result) return Decision::trust;
        switch (*c.result) {
        case 1:
        case 2:
            return Decision::trust;
        case 3:
            return Decision::deny;
        default:
            break; // decides nothing; the next constraint is taken
        }
    }
    return Decision::none;
}

QString pemBlock(const QByteArray& der) {
    const QByteArray body = der.toBase64();
    QString text = QStringLiteral("-----BEGIN CERTIFICATE-----\n");
    for (qsizetype i = 0; i < body.size(); i += 64) {
        if (i > 0) text += u'\n';
        text += QString::fromLatin1(body.mid(i, 64));
    }
    text += QStringLiteral("\n-----END CERTIFICATE-----\n");
    return text;
}

std::vector<QByteArray> certificatesInPem(const QByteArray& pem) {
    static const QByteArray begin("-----BEGIN CERTIFICATE-----");
    static const QByteArray end("-----END CERTIFICATE-----");
    std::vector<QByteArray> result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype b = pem.indexOf(begin, from);
        if (b < 0) break;
        const qsizetype e = pem.indexOf(end, b + begin.size());
        if (e < 0) break;
        QByteArray body = pem.mid(b + begin.size(), e - b - begin.size());
        body.removeIf([](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; });
        auto decoded = QByteArray::fromBase64Encoding(body, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !decoded.decoded.isEmpty()) result.push_back(decoded.decoded);
        from = e + end.size();
    }
    return result;
}

std::expected<QString, SQLError> pemBundle(const CertificateSource& source) {
    auto anchors = source.anchors();
    if (!anchors)
        return std::unexpected(
            SQLError::driver(QStringLiteral("Could not read the system's trusted certificates (") +
                             QString::number(anchors.error()) + QStringLiteral(").")));
    std::vector<QByteArray> order;
    QHash<QByteArray, bool> trusted;
    auto decide = [&](const QByteArray& der, bool trust) {
        if (!trusted.contains(der)) order.push_back(der);
        trusted.insert(der, trust);
    };
    for (const QByteArray& der : *anchors)
        decide(der, true);
    for (TrustDomain domain : {TrustDomain::admin, TrustDomain::user}) {
        const auto certificates = source.certificatesWithSettings(domain);
        if (!certificates) continue;
        for (const QByteArray& der : *certificates) {
            const auto settings = source.trustSettings(der, domain);
            if (!settings) continue;
            switch (trustDecision(*settings)) {
            case Decision::trust:
                decide(der, true);
                break;
            case Decision::deny:
                decide(der, false);
                break;
            case Decision::none:
                break;
            }
        }
    }
    QString text;
    for (const QByteArray& der : order) {
        if (trusted.value(der)) text += pemBlock(der);
    }
    return text;
}

std::expected<QString, SQLError> writeBundle(const QString& folder, const CertificateSource& source) {
    if (!AtomicFile::makeFolder(folder))
        return std::unexpected(SQLError::driver(QStringLiteral("Could not create the folder ") + folder));
    auto text = pemBundle(source);
    if (!text) return std::unexpected(text.error());
    const QString path = QDir(folder).filePath(QStringLiteral("trusted-roots.pem"));
    // The application's own file: the owner's alone from its first byte, whatever the umask.
    if (auto written = AtomicFile::write(path, text->toUtf8(), AtomicFile::Access::ownerOnly); !written)
        return std::unexpected(SQLError::driver(written.error().text));
    return path;
}

std::expected<QString, SQLError> writeBundle(const QString& folder) {
    return writeBundle(folder, SystemCertificateSource());
}

} // namespace TrustedCertificates

} // namespace orvek
