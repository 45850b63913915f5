#pragma once
// Where and how to ask an AI server.

#include <QString>
#include <QUrl>

#include <optional>

namespace orvek {

struct AIEndpoint {
    QUrl baseURL;                      // the API's root, usually ending in /v1
    QString model;                     // sent with every chat request
    std::optional<QString> apiKey;     // none: the server needs no key
    std::optional<double> temperature; // none: no temperature is sent

    AIEndpoint() = default;
    // Anthropic's API takes no temperature with these requests, so its hosts get none.
    AIEndpoint(QUrl baseURL, QString model, std::optional<QString> apiKey = std::nullopt,
               std::optional<double> temperature = std::nullopt);

    // Whether the URL's host is anthropic.com or one of its subdomains, in any letter case.
    static bool isAnthropic(const QUrl& url);

    bool operator==(const AIEndpoint&) const = default;
};

} // namespace orvek
