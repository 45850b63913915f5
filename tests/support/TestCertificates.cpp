#include "support/TestCertificates.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <memory>

namespace orvek::test {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

QString keyPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QString text = QString::fromLatin1(data, size);
    BIO_free(bio);
    return text;
}

QString certificatePem(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QString text = QString::fromLatin1(data, size);
    BIO_free(bio);
    return text;
}

Key readKey(const QString& pem) {
    const QByteArray bytes = pem.toLatin1();
    BIO* bio = BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size()));
    Key key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr), EVP_PKEY_free);
    BIO_free(bio);
    return key;
}

Certificate readCertificate(const QString& pem) {
    const QByteArray bytes = pem.toLatin1();
    BIO* bio = BIO_new_mem_buf(bytes.constData(), static_cast<int>(bytes.size()));
    Certificate certificate(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr), X509_free);
    BIO_free(bio);
    return certificate;
}

bool addExtension(X509* certificate, X509* issuer, int nid, const QString& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.toLatin1().constData());
    if (!extension) return false;
    const bool ok = X509_add_ext(certificate, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return ok;
}

// A certificate for `key` with a random serial, named `commonName`, valid from an hour ago for two days.
Certificate newCertificate(EVP_PKEY* key, const QString& commonName) {
    Certificate certificate(X509_new(), X509_free);
    X509_set_version(certificate.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7F;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get()));
    BN_free(number);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 2 * 24 * 3600);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    const QByteArray cn = commonName.toUtf8();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    return certificate;
}

bool isIpAddress(const QString& host) {
    const QByteArray text = host.toLatin1();
    unsigned char buffer[16];
    return inet_pton(AF_INET, text.constData(), buffer) == 1 ||
           inet_pton(AF_INET6, text.constData(), buffer) == 1;
}

} // namespace

TestCertificate makeTestCa(const QString& commonName) {
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!key) return {};
    Certificate certificate = newCertificate(key.get(), commonName);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    const bool ok = addExtension(certificate.get(), certificate.get(), NID_basic_constraints,
                                 QStringLiteral("critical,CA:TRUE")) &&
                    addExtension(certificate.get(), certificate.get(), NID_key_usage,
                                 QStringLiteral("critical,keyCertSign,cRLSign")) &&
                    addExtension(certificate.get(), certificate.get(), NID_subject_key_identifier,
                                 QStringLiteral("hash")) &&
                    X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    if (!ok) return {};
    return {certificatePem(certificate.get()), keyPem(key.get()), commonName};
}

TestCertificate makeServerCertificate(const TestCertificate& ca, const QStringList& hosts) {
    Key caKey = readKey(ca.privateKeyPem);
    Certificate caCertificate = readCertificate(ca.certificatePem);
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!caKey || !caCertificate || !key || hosts.isEmpty()) return {};
    Certificate certificate = newCertificate(key.get(), hosts.first());
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(caCertificate.get()));
    QStringList names;
    for (const QString& host : hosts)
        names << (isIpAddress(host) ? QStringLiteral("IP:") : QStringLiteral("DNS:")) + host;
    X509* issuer = caCertificate.get();
    const bool ok =
        addExtension(certificate.get(), issuer, NID_basic_constraints, QStringLiteral("critical,CA:FALSE")) &&
        addExtension(certificate.get(), issuer, NID_key_usage,
                     QStringLiteral("critical,digitalSignature,keyEncipherment")) &&
        addExtension(certificate.get(), issuer, NID_ext_key_usage, QStringLiteral("serverAuth")) &&
        addExtension(certificate.get(), issuer, NID_subject_key_identifier, QStringLiteral("hash")) &&
        addExtension(certificate.get(), issuer, NID_authority_key_identifier,
                     QStringLiteral("keyid:always")) &&
        addExtension(certificate.get(), issuer, NID_subject_alt_name, names.join(QLatin1Char(','))) &&
        X509_sign(certificate.get(), caKey.get(), EVP_sha256()) > 0;
    if (!ok) return {};
    return {certificatePem(certificate.get()), keyPem(key.get()), hosts.first()};
}

} // namespace orvek::test
