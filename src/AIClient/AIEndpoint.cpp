/*
 * Builds an endpoint, deciding from the URL's host at construction whether the temperature is
 * kept.
 */
#include "AIClient/AIEndpoint.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// The test reads this->baseURL, initialised first, because the parameter of that name has already
// been moved from.
AIEndpoint::AIEndpoint(QUrl baseURL, QString model, std::optional<QString> apiKey,
                       std::optional<double> temperature)
    : baseURL(std::move(baseURL))
    , model(std::move(model))
    , apiKey(std::move(apiKey))
    , temperature(isAnthropic(this->baseURL) ? std::nullopt : temperature) {}

bool AIEndpoint::isAnthropic(const QUrl& url) {
    const QString host = url.host().toLower();
    if (host.isEmpty()) return false;
    const QString domain = u"anthropic.com"_s;
    // The added dot admits api.anthropic.com but not notanthropic.com.
    return host == domain || host.endsWith(u'.' + domain);
}

} // namespace orvek
