#pragma once
// The HTTP transport over QtNetwork. TLS verification is always on; extra trusted roots (a
// company's own CA) may be added to the system's. Redirects are followed here, at most five, never
// from https to http, and the key headers ("Authorization", "x-api-key") are dropped whenever the
// scheme, host or port changes, so a redirect never hands the key to another server. Only http
// and https are spoken. Main thread only.

#include "AIClient/HTTPTransport.h"

#include <QList>
#include <QSslCertificate>

#include <memory>

class QNetworkAccessManager;

namespace orvek {

class NetworkTransport final : public HTTPTransport {
public:
    static constexpr int maxRedirects = 5;

    explicit NetworkTransport(QList<QSslCertificate> extraRoots = {});
    ~NetworkTransport() override;

    QCoro::Task<std::expected<HTTPData, AIError>> data(HTTPRequest request) override;
    QCoro::Task<std::expected<HTTPLines, AIError>> lines(HTTPRequest request) override;

    // The request a redirect leads to, or the reason it is refused. 303, and 301/302 after a
    // POST, become a GET without a body; 307 and 308 keep method and body.
    static std::expected<HTTPRequest, AIError> redirected(const HTTPRequest& request, int status,
                                                          const QUrl& target);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QList<QSslCertificate> m_extraRoots;
};

} // namespace orvek
