#pragma once
// The byte stream under one test-server session: a blocking socket, optionally carrying TLS through
// OpenSSL memory BIOs (TDS wraps the TLS handshake inside PRELOGIN packets, so the server moves the
// TLS records between the socket and OpenSSL itself).

#include <QByteArray>
#include <QString>

#include <cstddef>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct bio_st BIO;

namespace orvek::test {

struct TdsTlsOptions;

class TdsTransport {
public:
    explicit TdsTransport(int socket)
        : m_socket(socket) {}
    ~TdsTransport();
    TdsTransport(const TdsTransport&) = delete;
    TdsTransport& operator=(const TdsTransport&) = delete;

    // Exactly `size` bytes; false at end of stream or on an error, with what arrived in `got`.
    bool read(char* data, std::size_t size, std::size_t* got = nullptr);
    bool write(const char* data, std::size_t size);
    // Waits up to `timeoutMs` for input (or the peer closing); true when a read would not block.
    bool waitReadable(int timeoutMs);

    // Builds a server-side TLS context from PEM texts. The caller owns the result (SSL_CTX_free).
    static SSL_CTX* makeContext(const TdsTlsOptions& options, QString* error);
    // Starts a server-side handshake; records are then exchanged with `handshake`.
    bool beginTls(SSL_CTX* context, QString* error);
    // Feeds handshake bytes from the client; `reply` receives the bytes to send back. `done` turns true
    // when the handshake has finished.
    bool handshake(const QByteArray& input, QByteArray& reply, bool& done, QString* error);
    // After the handshake: true makes every read and write go through TLS on the raw socket; false
    // drops TLS (the login-only encryption of TDS).
    void setEncrypted(bool on) { m_encrypted = on; }
    bool encrypted() const { return m_encrypted; }

private:
    bool rawRead(char* data, std::size_t size, std::size_t& got);
    bool rawWriteAll(const char* data, std::size_t size);
    bool drainTlsOutput();

    int m_socket = -1;
    SSL* m_ssl = nullptr;
    BIO* m_in = nullptr;  // owned by m_ssl
    BIO* m_out = nullptr; // owned by m_ssl
    bool m_encrypted = false;
};

} // namespace orvek::test
