#include "ProfilerCore/EventScanner.h"

#include "ProfilerCore/EventCatalog.h"
#include "ProfilerCore/EventXMLParser.h"

#include <algorithm>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace orvek::EventScanner {

namespace {

bool hasHighByte(QByteArrayView run) {
    for (char c : run)
        if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

// Appends a run of character data with its entities decoded, as UTF-8 repaired run by run.
void appendDecoded(QByteArray& buffer, QByteArrayView run) {
    if (run.indexOf('&') < 0 && !hasHighByte(run)) {
        buffer.append(run);
        return;
    }
    buffer.append(decodeEntities(run).toUtf8());
}

qsizetype find(QByteArrayView bytes, QByteArrayView needle, qsizetype from) {
    return bytes.indexOf(needle, from);
}

enum class Mode { none, value, text };

// The names of the data and action elements the captured events carry, each made once, sorted by
// their bytes: an event's two dozen element names then share these instead of each being decoded.
using KnownNames = std::vector<std::pair<QByteArray, QString>>;

const KnownNames& knownNames() {
    static const KnownNames names = [] {
        KnownNames out;
        const auto add = [&out](const QString& name) {
            QByteArray bytes = name.toUtf8();
            const auto at =
                std::lower_bound(out.begin(), out.end(), bytes,
                                 [](const auto& entry, const QByteArray& b) { return entry.first < b; });
            if (at == out.end() || at->first != bytes) out.emplace(at, std::move(bytes), name);
        };
        for (EventKind kind : EventKinds::allCases)
            for (const auto& field : orvek::EventKinds::fields(kind))
                add(field.second);
        // The session's actions and the other data the server writes beside the grid's fields.
        constexpr QStringView others =
            u"client_app_name client_hostname client_pid database_name server_principal_name session_id "
            u"sql_text result batch_text statement object_name object_id object_type cpu_time duration "
            u"physical_reads logical_reads writes row_count spills state error_number severity message "
            u"category destination user_defined is_intercepted output_parameters connection_reset_option "
            u"line_number offset offset_end source_database_id nest_level last_row_count data_stream "
            u"xml_report parameterized_plan_handle username nt_username";
        for (QStringView name : others.split(u' '))
            add(name.toString());
        return out;
    }();
    return names;
}

// An element's name attribute: a known name shared, any other decoded.
std::optional<QString> knownOrDecodedName(QByteArrayView area) {
    const qsizetype at = area.indexOf("name=\"");
    if (at == 0 || (at > 0 && area[at - 1] == ' ')) {
        const qsizetype start = at + 6;
        const qsizetype end = area.indexOf('"', start);
        if (end > start) {
            const QByteArrayView raw = area.sliced(start, end - start);
            const KnownNames& names = knownNames();
            const auto it =
                std::lower_bound(names.begin(), names.end(), raw, [](const auto& entry, QByteArrayView b) {
                    return QByteArrayView(entry.first) < b;
                });
            if (it != names.end() && QByteArrayView(it->first) == raw) return it->second;
        }
    }
    return attribute("name", area);
}

} // namespace

QString decodeEntities(QByteArrayView run) {
    QString text = QString::fromUtf8(run);
    if (run.indexOf('&') < 0) return text;
    text.replace(u"&lt;"_s, u"<"_s);
    text.replace(u"&gt;"_s, u">"_s);
    text.replace(u"&quot;"_s, u"\""_s);
    text.replace(u"&apos;"_s, u"'"_s);
    text.replace(u"&amp;"_s, u"&"_s);
    return text;
}

std::optional<QString> attribute(QByteArrayView name, QByteArrayView area) {
    qsizetype from = 0;
    while (true) {
        const qsizetype at = area.indexOf(name, from);
        if (at < 0) return std::nullopt;
        const qsizetype after = at + name.size();
        const bool placed = at == 0 || area[at - 1] == ' ';
        if (placed && after + 1 < area.size() + 1 && after < area.size() && area[after] == '=' &&
            after + 1 < area.size() && area[after + 1] == '"') {
            const qsizetype start = after + 2;
            qsizetype end = area.indexOf('"', start);
            if (end < 0) end = area.size();
            return decodeEntities(area.sliced(start, end - start));
        }
        from = at + 1;
    }
}

std::expected<Result, EventXMLParserError> scan(QByteArrayView bytes) {
    Result result;
    const qsizetype n = bytes.size();
    const char* p = bytes.data();

    // The current data or action element.
    std::optional<QString> elementName;
    bool elementIsAction = false;
    QString elementValue;
    std::optional<QString> elementText;

    QByteArray buffer;
    Mode mode = Mode::none;
    bool verbatim = false;

    const auto is = [](QByteArrayView name, const char* literal) { return name == QByteArrayView(literal); };

    qsizetype pos = 0;
    while (pos < n) {
        if (p[pos] != '<') {
            const qsizetype next = bytes.indexOf('<', pos);
            const qsizetype end = next < 0 ? n : next;
            if (mode != Mode::none) {
                const QByteArrayView run = bytes.sliced(pos, end - pos);
                if (verbatim)
                    buffer.append(run);
                else
                    appendDecoded(buffer, run);
            }
            if (next < 0) break;
            pos = next;
            continue;
        }
        if (n - pos >= 9 && p[pos + 1] == '!' && p[pos + 2] == '[') {
            const qsizetype contentStart = pos + 9;
            const qsizetype close = find(bytes, "]]>", contentStart);
            if (close < 0) return std::unexpected(EventXMLParserError::malformed(u"unterminated CDATA"_s));
            if (mode != Mode::none) buffer.append(bytes.sliced(contentStart, close - contentStart));
            pos = close + 3;
            continue;
        }
        const qsizetype gt = pos + 1 < n ? bytes.indexOf('>', pos + 1) : -1;
        if (gt < 0) return std::unexpected(EventXMLParserError::malformed(u"unterminated tag"_s));
        const bool closing = p[pos + 1] == '/';
        const qsizetype nameStart = pos + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < gt && p[nameEnd] != ' ' && p[nameEnd] != '/')
            ++nameEnd;
        const QByteArrayView name = bytes.sliced(nameStart, std::max<qsizetype>(0, nameEnd - nameStart));
        const QByteArrayView area = nameEnd < gt ? bytes.sliced(nameEnd, gt - nameEnd) : QByteArrayView();
        const bool selfClosing = p[gt - 1] == '/';
        const qsizetype after = gt + 1;

        if (mode == Mode::value) {
            if (closing && is(name, "value")) {
                elementValue = QString::fromUtf8(buffer);
                mode = Mode::none;
            } else {
                // Nested XML (a deadlock report) is kept as the server wrote it from its first tag.
                buffer.append(bytes.sliced(pos, after - pos));
                verbatim = true;
            }
            pos = after;
            continue;
        }
        if (closing) {
            if (is(name, "text") && mode == Mode::text) {
                elementText = QString::fromUtf8(buffer);
                mode = Mode::none;
            } else if (is(name, "data") || is(name, "action")) {
                if (elementName) {
                    EventXMLParser::Field field{elementValue, elementText};
                    if (elementIsAction)
                        result.actions.insert(*elementName, std::move(field));
                    else
                        result.data.insert(*elementName, std::move(field));
                }
                elementName.reset();
            }
        } else if (is(name, "event")) {
            result.name = attribute("name", area);
            result.timestamp = attribute("timestamp", area);
        } else if (is(name, "data") || is(name, "action")) {
            elementName = knownOrDecodedName(area);
            elementIsAction = name.front() == 'a';
            elementValue.clear();
            elementText.reset();
        } else if (is(name, "value")) {
            if (!selfClosing) {
                buffer.truncate(0); // keeps its room for the next element
                verbatim = false;
                mode = Mode::value;
            }
        } else if (is(name, "text")) {
            if (!selfClosing) {
                buffer.truncate(0); // keeps its room for the next element
                mode = Mode::text;
            }
        }
        pos = after;
    }
    return result;
}

} // namespace orvek::EventScanner
