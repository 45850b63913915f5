/*
 * Finds a request header by a linear scan and hands back a copy of its value.
 */
#include "AIClient/HTTPTransport.h"

namespace orvek {

std::optional<QByteArray> HTTPRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

} // namespace orvek
