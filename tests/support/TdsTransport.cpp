#include "support/TdsTransport.h"

#include "support/TdsTestServer.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace orvek::test {

namespace {

QString opensslError(const char* what) {
    const unsigned long code = ERR_get_error();
    char buffer[256] = {};
    if (code) ERR_error_string_n(code, buffer, sizeof buffer);
    ERR_clear_error();
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLatin1(buffer));
}

} // namespace

TdsTransport::~TdsTransport() {
    if (m_ssl) SSL_free(m_ssl);
}

bool TdsTransport::rawRead(char* data, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t n = ::recv(m_socket, data, size, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        return false;
    }
}

bool TdsTransport::rawWriteAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(m_socket, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool TdsTransport::drainTlsOutput() {
    char buffer[16384];
    for (;;) {
        const int n = BIO_read(m_out, buffer, sizeof buffer);
        if (n <= 0) return true;
        if (!rawWriteAll(buffer, static_cast<std::size_t>(n))) return false;
    }
}

bool TdsTransport::read(char* data, std::size_t size, std::size_t* got) {
    std::size_t total = 0;
    if (got) *got = 0;
    while (total < size) {
        if (got) *got = total;
        if (!m_encrypted) {
            std::size_t n = 0;
            if (!rawRead(data + total, size - total, n)) return false;
            total += n;
            continue;
        }
        const int n =
            SSL_read(m_ssl, data + total, static_cast<int>(std::min<std::size_t>(size - total, 1 << 20)));
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (SSL_get_error(m_ssl, n) != SSL_ERROR_WANT_READ) return false;
        char buffer[16384];
        std::size_t arrived = 0;
        if (!rawRead(buffer, sizeof buffer, arrived)) return false;
        BIO_write(m_in, buffer, static_cast<int>(arrived));
    }
    if (got) *got = total;
    return true;
}

bool TdsTransport::write(const char* data, std::size_t size) {
    if (!m_encrypted) return rawWriteAll(data, size);
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
        const int n = SSL_write(m_ssl, data, chunk);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        if (!drainTlsOutput()) return false;
    }
    return true;
}

bool TdsTransport::waitReadable(int timeoutMs) {
    if (m_encrypted && SSL_pending(m_ssl) > 0) return true;
    pollfd p{m_socket, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

SSL_CTX* TdsTransport::makeContext(const TdsTlsOptions& options, QString* error) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) {
        if (error) *error = opensslError("SSL_CTX_new");
        return nullptr;
    }
    // TDS 7.x wraps only the handshake in PRELOGIN packets; TLS 1.3 tickets sent after it would land
    // outside the wrapping, so stay at TLS 1.2 like SQL Server does for TDS 7.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_TICKET);
    const QByteArray certificates = options.certificatePem.toUtf8();
    const QByteArray key = options.privateKeyPem.toUtf8();
    BIO* certificateBio = BIO_new_mem_buf(certificates.constData(), static_cast<int>(certificates.size()));
    X509* leaf = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    bool ok = leaf && SSL_CTX_use_certificate(context, leaf) == 1;
    if (leaf) X509_free(leaf);
    while (ok) {
        X509* extra = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
        if (!extra) break;
        SSL_CTX_add_extra_chain_cert(context, extra); // takes ownership
    }
    ERR_clear_error(); // the end of the PEM list reads as an error
    BIO_free(certificateBio);
    if (ok) {
        BIO* keyBio = BIO_new_mem_buf(key.constData(), static_cast<int>(key.size()));
        EVP_PKEY* privateKey = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
        ok = privateKey && SSL_CTX_use_PrivateKey(context, privateKey) == 1 &&
             SSL_CTX_check_private_key(context) == 1;
        if (privateKey) EVP_PKEY_free(privateKey);
        BIO_free(keyBio);
    }
    if (!ok) {
        if (error) *error = opensslError("the TLS certificate or key");
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

bool TdsTransport::beginTls(SSL_CTX* context, QString* error) {
    m_ssl = SSL_new(context);
    if (!m_ssl) {
        if (error) *error = opensslError("SSL_new");
        return false;
    }
    m_in = BIO_new(BIO_s_mem());
    m_out = BIO_new(BIO_s_mem());
    SSL_set_bio(m_ssl, m_in, m_out);
    SSL_set_accept_state(m_ssl);
    return true;
}

bool TdsTransport::handshake(const QByteArray& input, QByteArray& reply, bool& done, QString* error) {
    if (!input.isEmpty()) BIO_write(m_in, input.constData(), static_cast<int>(input.size()));
    const int result = SSL_do_handshake(m_ssl);
    done = result == 1;
    if (result != 1) {
        const int code = SSL_get_error(m_ssl, result);
        if (code != SSL_ERROR_WANT_READ && code != SSL_ERROR_WANT_WRITE) {
            if (error) *error = opensslError("the TLS handshake");
            return false;
        }
    }
    reply.clear();
    char buffer[16384];
    for (;;) {
        const int n = BIO_read(m_out, buffer, sizeof buffer);
        if (n <= 0) break;
        reply.append(buffer, n);
    }
    return true;
}

} // namespace orvek::test
