// Feeds arbitrary bytes to the event XML scanner and parser as an event file would hand them out.
// Checks that scanning and parsing never crash, that a scan failure is one of the two tag faults,
// that a parsed event agrees with its scan, and that the event reads back from its JSON form.
#include "ProfilerCore/EventCatalog.h"
#include "ProfilerCore/EventXMLParser.h"

#include "FuzzReader.h"

#include <QByteArrayView>

#include <cmath>
#include <cstdint>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) fuzz::stop("event_fuzz", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto scanned = EventScanner::scan(bytes);
    const auto parsed = EventXMLParser::parse(bytes);
    if (!scanned) {
        check(scanned.error().kind == EventXMLParserError::Kind::malformed,
              "scan failed with a kind not its own");
        check(scanned.error().detail == QStringLiteral("unterminated tag") ||
                  scanned.error().detail == QStringLiteral("unterminated CDATA"),
              "scan failed with a detail not its own");
        check(!parsed && parsed.error() == scanned.error(), "parse and scan disagree on a scan failure");
        return 0;
    }
    if (!parsed) {
        if (parsed.error().kind == EventXMLParserError::Kind::unknownEvent)
            check(scanned->name && *scanned->name == parsed.error().detail,
                  "unknown event is not the scanned name");
        return 0;
    }
    check(scanned->name && EventKinds::rawValue(parsed->kind) == *scanned->name,
          "kind differs from the scanned name");
    check(parsed->id == 0, "the parser gave an id");
    check(!parsed->endTime || EventKinds::isCompleted(parsed->kind),
          "an end time on a kind that does not end work");
    check(parsed->kind != EventKind::xml_deadlock_report ||
              parsed->deadlockXML.has_value() == parsed->text.has_value(),
          "a deadlock's summary and report disagree");
    if (std::isfinite(parsed->timestamp) && std::isfinite(parsed->startTime)) {
        const auto again = TraceEvent::fromJson(parsed->toJson());
        check(again.has_value() && *again == *parsed, "the event reads back differently from its JSON");
    }
    // The grid texts of every column are defined for any event.
    for (Column column : Columns::allCases)
        (void)parsed->displayValue(column);
    return 0;
}
