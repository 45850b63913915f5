#include "ProfilerCore/TraceFile.h"

#include "Persistence/JsonFields.h"
#include "Persistence/JsonWriter.h"
#include "Persistence/Lzfse.h"
#include "ProfilerCore/OptionalText.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr qsizetype bytesPerEvent = 400;

std::optional<QJsonObject> objectOf(QByteArrayView line) {
    QJsonParseError error;
    // fromRawData: the line is parsed where it lies in the plain text, not copied.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// Names repeat across the events of a trace (a few applications, databases, logins and hosts): each
// distinct text is held once and shared by every event carrying it. Bounded, so a trace of ever-new
// names costs no more than it would without sharing.
class TraceNameTable {
public:
    void share(TraceEvent& event) {
        for (OptionalText* name : {&event.applicationName, &event.databaseName, &event.loginName,
                                   &event.hostName, &event.objectName})
            share(*name);
    }

private:
    void share(OptionalText& text) {
        constexpr qsizetype mostNames = 4096;
        if (!text) return;
        if (const auto it = m_names.constFind(*text); it != m_names.constEnd()) {
            text = *it;
            return;
        }
        if (m_names.size() < mostNames) m_names.insert(*text, text);
    }

    QHash<QString, OptionalText> m_names;
};

} // namespace

QJsonObject TraceFileHeader::toJson() const {
    QJsonObject object{{u"format"_s, format},
                       {u"version"_s, version},
                       {u"savedAt"_s, savedAt},
                       {u"eventCount"_s, eventCount}};
    if (connectionName) object.insert(u"connectionName"_s, *connectionName);
    if (sessionName) object.insert(u"sessionName"_s, *sessionName);
    if (setup) object.insert(u"setup"_s, setup->toJson());
    return object;
}

std::expected<TraceFileHeader, QString> TraceFileHeader::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(u"the header is not an object"_s);
    const QJsonObject object = value.toObject();
    TraceFileHeader header;
    const auto format = JsonFields::text(object, u"format"_s);
    if (!format || !*format) return std::unexpected(JsonFields::missing(u"format"_s));
    header.format = **format;
    for (const auto& [key, member] : {std::pair{u"version"_s, &TraceFileHeader::version},
                                      std::pair{u"eventCount"_s, &TraceFileHeader::eventCount}}) {
        const auto number = JsonFields::integer(object, key);
        if (!number || !*number) return std::unexpected(JsonFields::missing(key));
        header.*member = **number;
    }
    const QJsonValue saved = object.value(u"savedAt"_s);
    if (!saved.isDouble()) return std::unexpected(JsonFields::missing(u"savedAt"_s));
    header.savedAt = saved.toDouble();
    for (const auto& [key, member] : {std::pair{u"connectionName"_s, &TraceFileHeader::connectionName},
                                      std::pair{u"sessionName"_s, &TraceFileHeader::sessionName}}) {
        const auto text = JsonFields::text(object, key);
        if (!text) return std::unexpected(text.error());
        header.*member = *text;
    }
    const QJsonValue setup = object.value(u"setup"_s);
    if (!setup.isUndefined() && !setup.isNull()) {
        auto read = TraceSetup::fromJson(setup);
        if (!read) return std::unexpected(read.error());
        header.setup = std::move(*read);
    }
    return header;
}

QByteArray TraceFile::encode(const TraceDocument& document) {
    QByteArray plain;
    plain.reserve(qsizetype(document.events.size() + 1) * bytesPerEvent);
    plain += JsonWriter::compact(document.header.toJson());
    for (const TraceEvent& event : document.events) {
        plain += '\n';
        plain += JsonWriter::compact(event.toJson());
    }
    return Lzfse::encode(plain);
}

std::expected<QByteArray, TraceFileError> TraceFile::decompress(const QByteArray& bytes, qint64 limit) {
    const qsizetype bound = qsizetype(std::min<qint64>(limit, std::numeric_limits<qsizetype>::max()));
    // The block headers tell the decoded size before anything is decoded: a stream claiming more
    // than the limit is refused without making room for it.
    if (Lzfse::claimedSize(bytes) > limit) return std::unexpected(TraceFileError::tooLarge());
    auto plain = Lzfse::decode(bytes, bound);
    if (plain) return std::move(*plain);
    // The decoder stops before it holds more than the bound: that alone is "too large".
    if (plain.error().text.startsWith(u"The compressed data decodes to more than"_s))
        return std::unexpected(TraceFileError::tooLarge());
    return std::unexpected(TraceFileError::notATrace());
}

std::expected<TraceDocument, TraceFileError> TraceFile::decode(const QByteArray& bytes, qint64 maxPlainBytes,
                                                               qint64 maxEvents) {
    auto plain = decompress(bytes, maxPlainBytes);
    if (!plain) return std::unexpected(plain.error());
    const QByteArray& text = *plain;
    if (text.isEmpty()) return std::unexpected(TraceFileError::notATrace());

    // Non-empty lines, as views into the plain text, walked one at a time: a list of every line
    // up front costs 16 bytes a line before anything is checked, and a small compressed file can
    // hold tens of millions of short lines.
    qsizetype position = 0;
    const auto nextLine = [&]() -> std::optional<QByteArrayView> {
        while (position <= text.size()) {
            qsizetype end = text.indexOf('\n', position);
            if (end < 0) end = text.size();
            const qsizetype start = position;
            position = end + 1;
            if (end > start) return QByteArrayView(text.constData() + start, end - start);
        }
        return std::nullopt;
    };
    const auto firstLine = nextLine();
    if (!firstLine) return std::unexpected(TraceFileError::notATrace());

    const auto first = objectOf(*firstLine);
    if (!first) return std::unexpected(TraceFileError::notATrace());
    const QJsonValue format = first->value(u"format"_s);
    const auto probedVersion = JsonFields::integer(*first, u"version"_s);
    if (!format.isString() || !probedVersion || !*probedVersion)
        return std::unexpected(TraceFileError::notATrace());
    if (format.toString() != TraceFile::format) return std::unexpected(TraceFileError::notATrace());
    if (**probedVersion > TraceFile::version) return std::unexpected(TraceFileError::newerVersion());

    auto header = TraceFileHeader::fromJson(*first);
    if (!header) return std::unexpected(TraceFileError::corrupt(u"the header can't be read"_s));

    TraceDocument document;
    document.header = std::move(*header);
    // The header's count is only a claim: room is kept for what the rest of the text could hold at
    // the smallest event line and for no more than the limit, never for more. Taken once, so the
    // list never doubles (a copy of every event read so far) on the way.
    constexpr qint64 smallestEventLine = 64;
    const qint64 claimed = std::max<qint64>(document.header.eventCount, 0);
    const qint64 wanted = std::min(claimed, std::max<qint64>(maxEvents, 0));
    const qint64 room =
        std::min<qint64>(wanted, std::max<qint64>(text.size() - position, 0) / smallestEventLine + 1);
    document.events.reserve(std::size_t(room));
    TraceNameTable names;
    std::size_t number = 0;
    // Only a file of more events than the limit stops early; any other is read to its end, so extra
    // lines are still found out.
    const bool cut = claimed > maxEvents;
    while (!cut || qint64(number) < maxEvents) {
        const auto line = nextLine();
        if (!line) break;
        ++number;
        const auto object = objectOf(*line);
        auto event = object ? TraceEvent::fromJson(*object) : std::unexpected(QString());
        if (!event)
            return std::unexpected(
                TraceFileError::corrupt(u"event "_s + QString::number(number) + u" can't be read"_s));
        names.share(*event);
        document.events.push_back(std::move(*event));
    }
    // Stopped at the limit: the lines left are not read, and the header keeps the file's count.
    if (cut && qint64(document.events.size()) == maxEvents) {
        document.truncated = true;
        return document;
    }
    if (qint64(document.events.size()) != document.header.eventCount)
        return std::unexpected(
            TraceFileError::corrupt(u"expected "_s + QString::number(document.header.eventCount) +
                                    u" events, found "_s + QString::number(document.events.size())));
    return document;
}

} // namespace orvek
