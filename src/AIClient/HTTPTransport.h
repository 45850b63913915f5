#pragma once
// The seam between the chat client and the network: send a request and get the whole answer, or
// get the answer's body as text lines while it arrives. Requests arrive complete; the transport
// sets no headers, judges no status and decodes no JSON. Any status comes back unchanged.

#include "AIClient/AIError.h"
#include "AIClient/AsyncStream.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace orvek {

struct HTTPRequest {
    QUrl url;
    QByteArray method;                            // "GET" or "POST"
    QList<QPair<QByteArray, QByteArray>> headers; // in the order set
    std::optional<QByteArray> body;
    double timeout = 60; // seconds the transfer may wait for data, not a bound on the whole exchange

    // The first header of that name (compared without letter case), or none.
    std::optional<QByteArray> header(const QByteArray& name) const;

    bool operator==(const HTTPRequest&) const = default;
};

// The response head; the client reads only the status.
struct HTTPResponse {
    int status = 0;
    bool operator==(const HTTPResponse&) const = default;
};

struct HTTPData {
    QByteArray body;
    HTTPResponse response;
};

// The body's lines without their terminators; ends normally at the end of the body or with a
// Transport failure when the transfer breaks off.
using LineStream = AsyncStream<QString>;

struct HTTPLines {
    LineStream lines;
    HTTPResponse response;
};

class HTTPTransport {
public:
    virtual ~HTTPTransport() = default;
    // The whole body and the response.
    virtual QCoro::Task<std::expected<HTTPData, AIError>> data(HTTPRequest request) = 0;
    // Returns once the response head has arrived; dropping the line stream stops the transfer.
    virtual QCoro::Task<std::expected<HTTPLines, AIError>> lines(HTTPRequest request) = 0;
};

} // namespace orvek
