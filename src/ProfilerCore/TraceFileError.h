#pragma once
// The failures of reading a trace document, and of opening an event file on the server.

#include <QString>

namespace orvek {

struct TraceFileError {
    enum class Kind { corrupt, notATrace, newerVersion, tooLarge };

    Kind kind = Kind::corrupt;
    QString detail; // corrupt; for tooLarge, a sentence naming the sizes, or empty

    static TraceFileError corrupt(QString detail) { return {Kind::corrupt, std::move(detail)}; }
    static TraceFileError notATrace() { return {Kind::notATrace, {}}; }
    static TraceFileError newerVersion() { return {Kind::newerVersion, {}}; }
    static TraceFileError tooLarge(QString sizes = {}) { return {Kind::tooLarge, std::move(sizes)}; }

    QString description() const;
    bool operator==(const TraceFileError&) const = default;
};

struct ServerTraceFileError {
    // The one case: the server could not open the file.
    QString path;
    QString message;

    static ServerTraceFileError cannotOpen(QString path, QString message) {
        return {std::move(path), std::move(message)};
    }

    QString description() const {
        return QStringLiteral("Couldn't open ") + path + QStringLiteral(" on the server: ") + message;
    }
    bool operator==(const ServerTraceFileError&) const = default;
};

} // namespace orvek
