/*
 * Turns a failure into the sentence shown to the user, worded by its kind; HTTP failures also get
 * advice chosen by status.
 */
#include "AIClient/AIError.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Each hint starts with a space because it is appended directly to the text before it; other
// statuses add nothing.
QString hint(int status) {
    switch (status) {
    case 401:
    case 403:
        return u" Check the API key."_s;
    case 404:
        return u" Check the base URL (it usually ends in /v1) and the model name."_s;
    case 429:
        return u" The server is rate-limiting requests; try again shortly."_s;
    default:
        return {};
    }
}

} // namespace

QString AIError::description() const {
    switch (kind) {
    case Kind::http:
        if (message)
            return u"The AI server answered "_s + QString::number(status) + u": "_s + *message + hint(status);
        // Without a server message, 404 reads "The AI server answered 404." followed by the base
        // URL hint.
        return u"The AI server answered "_s + QString::number(status) + u"."_s + hint(status);
    case Kind::invalidResponse:
        return u"The AI server's answer couldn't be read ("_s + detail + u")."_s;
    case Kind::transport:
        return u"Couldn't reach the AI server: "_s + detail;
    case Kind::encoding:
        return u"The request couldn't be written ("_s + detail + u")."_s;
    }
    // Reached only if kind holds a value outside the enumeration.
    return {};
}

} // namespace orvek
