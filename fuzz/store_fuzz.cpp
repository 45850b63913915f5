// Feeds arbitrary bytes to the readers of the saved-connection and named-setup files. Checks that
// reading never crashes, that whatever reads back is written by the house writer into JSON that
// reads again as the same records, and that the writer's output parses to the value it was given.
#include "Persistence/JsonWriter.h"
#include "Persistence/NamedSetup.h"
#include "Persistence/SavedConnection.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "store_fuzz: %s\n", what);
        std::abort();
    }
}

template <typename T>
void roundTrip(const QJsonValue& element) {
    const auto record = T::fromJson(element);
    if (!record) return;
    const QByteArray written = JsonWriter::pretty(record->toJson());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(written, &error);
    check(error.error == QJsonParseError::NoError && document.isObject(),
          "written record is not a JSON object");
    const auto again = T::fromJson(document.object());
    check(again.has_value() && *again == *record, "written record reads back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isNull()) return 0;
    const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    const QJsonDocument rewritten = QJsonDocument::fromJson(JsonWriter::pretty(root));
    check(!rewritten.isNull(), "pretty output is not JSON");
    check((rewritten.isArray() ? QJsonValue(rewritten.array()) : QJsonValue(rewritten.object())) == root,
          "pretty output parses to another value");
    check(QJsonDocument::fromJson(JsonWriter::compact(root)) == rewritten, "compact and pretty disagree");

    const QJsonArray elements = document.isArray() ? document.array() : QJsonArray{document.object()};
    for (const QJsonValue& element : elements) {
        roundTrip<SavedConnection>(element);
        roundTrip<NamedSetup>(element);
    }
    return 0;
}
