/*
 * Runs libxml2 over a document for its verdict and its first fatal error. Both entry points go
 * through parse and differ in whether the encoding declared by the document is followed. Errors
 * arrive through a callback that fills a Capture on the stack of parse.
 */
#include "SQLKit/Markup/XmlChecker.h"
#include <climits>
#include <cstring>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <mutex>

namespace orvek {

namespace {

struct Capture {
    std::optional<XmlParseError> first;
};

void captureError(void* userData, xmlErrorPtr error) {
    auto* capture = static_cast<Capture*>(userData);
    // Later errors are often consequences of the first, so the first one is kept. Warnings and
    // recoverable errors are passed over.
    if (!capture || !error || capture->first || error->level != XML_ERR_FATAL) return;
    capture->first = XmlParseError{error->code, error->line, error->int2,
                                   QString::fromUtf8(error->message ? error->message : "").trimmed()};
}

// The bytes' encoding: as the document itself says (declaration, byte order mark), or UTF-8
// whatever the declaration names.
enum class Encoding { declared, utf8 };

std::optional<XmlParseError> parse(QByteArrayView bytes, Encoding encoding) {
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    // libxml2 takes the size as an int, so this must come before the cast below.
    if (bytes.size() > INT_MAX) return XmlParseError{XML_ERR_NO_MEMORY, 0, 0, QString()};
    static const char empty = 0;
    xmlParserCtxtPtr ctxt =
        xmlCreateMemoryParserCtxt(bytes.empty() ? &empty : bytes.data(), static_cast<int>(bytes.size()));
    if (!ctxt) return XmlParseError{XML_ERR_DOCUMENT_EMPTY, 1, 1, QString()};

    // Only the structured error channel: nothing reaches stderr and no tree is built.
    Capture capture;
    std::memset(ctxt->sax, 0, sizeof(xmlSAXHandler));
    // libxml2 calls serror only when the handler carries this mark, and clearing the structure
    // removed it.
    ctxt->sax->initialized = XML_SAX2_MAGIC;
    ctxt->sax->serror = captureError;
    ctxt->userData = &capture;
    const bool utf8 = encoding == Encoding::utf8;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOWARNING | (utf8 ? XML_PARSE_IGNORE_ENC : 0));
    if (utf8) xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);

    xmlParseDocument(ctxt);
    const bool wellFormed = ctxt->wellFormed != 0;
    // capture is a local object, so the context lets go of its address before it is freed.
    ctxt->userData = nullptr;
    xmlFreeParserCtxt(ctxt);

    if (wellFormed) return std::nullopt;
    if (capture.first) return capture.first;
    // Not well formed but with no fatal error captured: the default code -1 still reports a
    // failure.
    return XmlParseError{};
}

} // namespace

namespace XmlChecker {

std::optional<XmlParseError> check(QByteArrayView bytes) {
    return parse(bytes, Encoding::declared);
}

std::optional<XmlParseError> checkText(QStringView text) {
    // The temporary UTF-8 bytes live until parse has returned, and the result holds its own copy
    // of the message.
    return parse(text.toUtf8(), Encoding::utf8);
}

} // namespace XmlChecker

} // namespace orvek
