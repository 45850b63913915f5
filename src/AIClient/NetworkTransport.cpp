/*
 * Runs HTTP exchanges over one shared QNetworkAccessManager and turns the reply's signals into
 * awaitable results. data() and lines() each create an Exchange, set its three callbacks and then
 * start it; the callbacks push into async streams on which the coroutine waits. The Exchange owns
 * its reply, gets the next request of a redirect from redirected() and deletes itself, so the
 * cancel handlers reach it through a QPointer. What the callbacks collect sits in shared pointers,
 * because they may run when the coroutine's frame is gone.
 */
#include "AIClient/NetworkTransport.h"

#include "AIClient/LineSplitter.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Other 3xx codes, such as 304, are left out and reach the caller as ordinary answers.
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Errors Qt derives from an HTTP status (the body still comes): no failure of the transfer.
bool isStatusError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||  // 400 and 418
           error == QNetworkReply::ProxyAuthenticationRequiredError; // 407
}

// Makes an absent port equal to the written default: https without a port and https with 443 both
// give 443, so sameOrigin treats them as one server.
int effectivePort(const QUrl& url) {
    return url.port(url.scheme().toLower() == u"https" ? 443 : 80);
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().toLower() == b.scheme().toLower() && a.host().toLower() == b.host().toLower() &&
           effectivePort(a) == effectivePort(b);
}

std::optional<AIError> unsupportedScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") return std::nullopt;
    return AIError::transport(u"only http:// and https:// addresses can be used."_s);
}

// One exchange, redirects included. Hands the head to `onHead` (once), body chunks to `onChunk`
// and the end to `onEnd` (with a failure, or none). Deletes itself at the end or when stopped.
class Exchange final : public QObject {
public:
    std::function<void(HTTPResponse, bool chunked)> onHead;
    std::function<void(const QByteArray&)> onChunk;
    std::function<void(std::optional<AIError>)> onEnd;

    Exchange(QNetworkAccessManager* manager, QList<QSslCertificate> roots)
        : m_manager(manager)
        , m_roots(std::move(roots)) {}

    void start(HTTPRequest request) {
        // This can call onEnd before start returns, so the callbacks must be set before start is
        // called.
        if (const auto error = unsupportedScheme(request.url)) return end(*error);
        m_request = std::move(request);
        QNetworkRequest out(m_request.url);
        // Qt must not follow redirects by itself: headArrived passes each target through
        // redirected() before anything is sent there.
        out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        const double ms = m_request.timeout * 1000.0;
        // Qt takes whole milliseconds, with 0 for no timeout. 60 s becomes 60000; 0.0005 s is 0.5
        // ms, below 1, and so gives 0, as do infinity and NaN. The cap of 2.0e9 stays below the
        // largest int, 2147483647.
        out.setTransferTimeout(std::isfinite(ms) && ms >= 1 ? int(std::min(ms, 2.0e9)) : 0);
        if (!m_roots.isEmpty()) {
            // Starting from the default configuration makes the extra roots an addition to the
            // certificates trusted there, not a replacement.
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.addCaCertificates(m_roots);
            out.setSslConfiguration(tls);
        }
        for (const auto& [name, value] : m_request.headers)
            out.setRawHeader(name, value);
        m_reply = m_manager->sendCustomRequest(out, m_request.method, m_request.body.value_or(QByteArray()));
        // As a child of this object, the reply is freed along with it after end() or stop().
        m_reply->setParent(this);
        connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] { headArrived(); });
        connect(m_reply, &QNetworkReply::readyRead, this, [this] { readBody(); });
        connect(m_reply, &QNetworkReply::finished, this, [this] { finished(); });
    }

    // The consumer let go: abort without telling anyone.
    void stop() {
        onHead = {};
        onChunk = {};
        onEnd = {};
        if (m_reply) {
            // abort() emits finished, so the connections have to go first, or finished() would
            // still run for a transfer nobody waits for.
            m_reply->disconnect(this);
            m_reply->abort();
        }
        deleteLater();
    }

private:
    void headArrived() {
        // Both metaDataChanged and readBody lead here; the flag lets the head go out just once.
        if (m_headSent || !m_reply) return;
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid()) return;
        const int code = status.toInt();
        // A redirect status without a Location header isn't followed; it goes to the caller like
        // any other status.
        if (isRedirect(code) && m_reply->hasRawHeader("Location")) {
            // Location may be relative: /v2/models in an answer from /v1/models keeps that
            // answer's scheme, host and port.
            const QUrl target = m_reply->url().resolved(QUrl::fromEncoded(m_reply->rawHeader("Location")));
            // start() doesn't reset the count, so it covers the whole exchange: the fifth redirect
            // makes it 5 and is followed, the sixth makes it 6 and fails.
            if (++m_redirects > NetworkTransport::maxRedirects)
                return end(AIError::transport(u"the server redirected too many times."_s));
            auto next = NetworkTransport::redirected(m_request, code, target);
            if (!next) return end(next.error());
            // The old reply is detached before the abort so that its finished signal can't end the
            // exchange, which goes on with the next request. It is deleted later because one of
            // its own signals may be running this code.
            QNetworkReply* old = std::exchange(m_reply, nullptr);
            old->disconnect(this);
            old->abort();
            old->deleteLater();
            start(std::move(*next));
            return;
        }
        m_headSent = true;
        const bool chunked = m_reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
        if (onHead) onHead(HTTPResponse{code}, chunked);
    }

    void readBody() {
        if (!m_reply) return;
        // No chunk goes out before the head: lines() needs the status and the chunked flag from
        // onHead before it can judge the end of the body.
        if (!m_headSent) headArrived();
        if (!m_headSent || !m_reply->isOpen()) return;
        const QByteArray chunk = m_reply->readAll();
        if (!chunk.isEmpty() && onChunk) onChunk(chunk);
    }

    void finished() {
        if (!m_reply) return;
        const QNetworkReply::NetworkError error = m_reply->error();
        if (!m_headSent && (error == QNetworkReply::NoError || isStatusError(error))) {
            headArrived();
            if (!m_reply) return; // redirected
        }
        // Takes the bytes still buffered before the end is reported, since onEnd closes the
        // stream.
        readBody();
        // A 404 whose head went out ends here without a failure; judging the status is left to the
        // caller.
        if (error == QNetworkReply::NoError || (m_headSent && isStatusError(error))) return end(std::nullopt);
        if (!m_headSent && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() == false &&
            error == QNetworkReply::ProtocolFailure)
            return end(AIError::invalidResponse(u"not HTTP"_s));
        QString detail = m_reply->errorString();
        // Qt reports an elapsed transfer timeout as a cancelled operation, hence one text for
        // both.
        if (error == QNetworkReply::OperationCanceledError)
            detail = u"no data arrived in time, or the transfer was cancelled."_s;
        end(AIError::transport(detail));
    }

    void end(std::optional<AIError> error) {
        if (m_ended) return;
        m_ended = true;
        // Moving onEnd out first lets it run at most once and keeps it alive during the call, even
        // if that call leads to stop(), which clears the member.
        if (auto done = std::exchange(onEnd, {})) done(std::move(error));
        onHead = {};
        onChunk = {};
        deleteLater();
    }

    // Borrowed from the NetworkTransport that created the exchange; it must stay alive while
    // requests are started.
    QNetworkAccessManager* m_manager;
    QList<QSslCertificate> m_roots;
    HTTPRequest m_request;
    QNetworkReply* m_reply = nullptr;
    int m_redirects = 0;
    bool m_headSent = false;
    bool m_ended = false;
};

} // namespace

NetworkTransport::NetworkTransport(QList<QSslCertificate> extraRoots)
    : m_manager(std::make_unique<QNetworkAccessManager>())
    , m_extraRoots(std::move(extraRoots)) {
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

NetworkTransport::~NetworkTransport() = default;

std::expected<HTTPRequest, AIError> NetworkTransport::redirected(const HTTPRequest& request, int status,
                                                                 const QUrl& target) {
    if (!target.isValid() || target.host().isEmpty())
        return std::unexpected(AIError::transport(u"the server redirected to an unusable address."_s));
    if (const auto error = unsupportedScheme(target)) return std::unexpected(*error);
    // The origin check below would refuse this too, as the schemes differ; testing it first gives
    // the more precise message.
    if (request.url.scheme().toLower() == u"https" && target.scheme().toLower() != u"https")
        return std::unexpected(
            AIError::transport(u"the server redirected from https:// to an unencrypted address."_s));
    // The headers are copied as well, any key among them. The origin check at the end keeps them
    // from going to another server.
    HTTPRequest next = request;
    next.url = target;
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
        next.method = "GET";
        next.body.reset();
    }
    // Only where the request was addressed: resent to another server, a prompt (the tab's SQL)
    // could travel in the clear or to a stranger, and a listing of models answered there would be
    // a stranger's list, whatever the key does. The chat and the model list follow one rule.
    if (!sameOrigin(request.url, target))
        return std::unexpected(AIError::transport(
            u"the server redirected the request to another address (%1); it was not sent there."_s.arg(
                target.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery |
                                       QUrl::RemoveFragment))));
    return next;
}

QCoro::Task<std::expected<HTTPData, AIError>> NetworkTransport::data(HTTPRequest request) {
    struct Whole {
        QByteArray body;
        HTTPResponse response;
    };
    // A stream of a single item serves to await the callbacks: onEnd either fails it or pushes the
    // collected body and finishes it.
    auto [stream, producer] = makeStream<Whole>();
    auto* exchange = new Exchange(m_manager.get(), m_extraRoots);
    QPointer<Exchange> guard(exchange);
    auto body = std::make_shared<Whole>();
    exchange->onHead = [body](HTTPResponse response, bool) { body->response = response; };
    exchange->onChunk = [body](const QByteArray& chunk) { body->body.append(chunk); };
    exchange->onEnd = [body, producer](std::optional<AIError> error) {
        if (error) return producer.fail(std::move(*error));
        producer.push(std::move(*body));
        producer.finish();
    };
    producer.setOnCancel([guard] {
        if (guard) guard->stop();
    });
    exchange->start(std::move(request));
    // Three outcomes: no item when the stream ended without one, an item holding the transfer's
    // error, or the whole body with its status.
    auto item = co_await stream.next();
    if (!item) co_return std::unexpected(AIError::transport(u"the transfer was cancelled."_s));
    if (!*item) co_return std::unexpected(item->error());
    co_return HTTPData{std::move((*item)->body), (*item)->response};
}

QCoro::Task<std::expected<HTTPLines, AIError>> NetworkTransport::lines(HTTPRequest request) {
    // One exchange feeds two streams. The first carries just the head, so this coroutine can
    // return while lines are still arriving on the second.
    auto [heads, headProducer] = makeStream<HTTPResponse>();
    auto [lines, lineProducer] = makeStream<QString>();
    auto* exchange = new Exchange(m_manager.get(), m_extraRoots);
    QPointer<Exchange> guard(exchange);
    auto splitter = std::make_shared<LineSplitter>();
    auto streamed = std::make_shared<bool>(false); // a 2xx answer in chunks
    exchange->onHead = [headProducer, streamed](HTTPResponse response, bool chunked) {
        *streamed = chunked && response.status >= 200 && response.status <= 299;
        headProducer.push(response);
        headProducer.finish();
    };
    exchange->onChunk = [splitter, lineProducer](const QByteArray& chunk) {
        for (QString& line : splitter->feed(chunk))
            lineProducer.push(std::move(line));
    };
    exchange->onEnd = [splitter, headProducer, lineProducer, streamed](std::optional<AIError> error) {
        // Qt now and then reports a chunked body cut off by the server as complete. A streamed
        // answer ends its events with a line break, so a last line without one is a cut.
        if (!error && *streamed && splitter->hasPending())
            error = AIError::transport(u"the connection closed before the answer was complete."_s);
        if (error) {
            headProducer.fail(*error); // no effect once the head went out
            return lineProducer.fail(std::move(*error));
        }
        // Something is left here only when the answer wasn't both chunked and 2xx: a body of fixed
        // length without a final line break still delivers its last line.
        if (auto last = splitter->finish()) lineProducer.push(std::move(*last));
        lineProducer.finish();
    };
    const auto stop = [guard] {
        if (guard) guard->stop();
    };
    headProducer.setOnCancel(stop);
    lineProducer.setOnCancel(stop);
    exchange->start(std::move(request));
    auto head = co_await heads.next();
    if (!head) co_return std::unexpected(AIError::transport(u"the transfer was cancelled."_s));
    if (!*head) {
        co_return std::unexpected(head->error());
    }
    // The head stream's end must not stop the transfer: only the line stream owns it from here.
    headProducer.setOnCancel({});
    co_return HTTPLines{std::move(lines), **head};
}

} // namespace orvek
