#pragma once
// The record of one saved query tab in editor-session.json. Optional keys are left out when absent;
// on reading, a missing or null optional key is absent, and any bad value rejects the whole file.

#include "AppLogic/FileOperations/FileStamp.h"
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/Query/TransactionMode.h"
#include "SQLKit/Language/EditorLanguage.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace orvek {

struct EditorTabState {
    QUuid id;
    QString title;
    std::optional<QUuid> connectionID;
    std::optional<QString> database;
    QString text;
    // A saved file tab's text is its file's: left out of the record (no "text" key) and read from
    // `fileURL` on restoring, so that large open files are not copied into the session on every save.
    bool textOnDisk = false;
    qint64 cursor = 0;
    std::optional<EditorLanguage> language;
    std::optional<QString> fileURL; // a local path; stored as a file URL
    std::optional<TextFileEncoding> encoding;
    std::optional<bool> isDirty;
    std::optional<FileStamp> diskStamp;
    std::optional<TransactionMode> transactionMode;
    std::optional<bool> isPinned;
    std::optional<QString> baselineText;
    std::optional<bool> resultsHidden;
    // The tab came from a link and the user has not acted on it yet: it stays off its server.
    std::optional<bool> isHeld;
    // Where a large text and baseline are kept instead: files of their own beside the session file,
    // named here (the record then carries an empty "text" / "baselineText"). Only the session store
    // sets and reads them; a restored tab never sees them.
    std::optional<QString> textFile;
    std::optional<QString> baselineTextFile;

    EditorTabState() = default;
    EditorTabState(QUuid id, QString title, std::optional<QUuid> connectionID,
                   std::optional<QString> database, QString text, qint64 cursor)
        : id(id)
        , title(std::move(title))
        , connectionID(connectionID)
        , database(std::move(database))
        , text(std::move(text))
        , cursor(cursor) {}

    bool operator==(const EditorTabState&) const = default;

    QJsonObject toJson() const;
    // Fails with the reason for the record.
    static std::expected<EditorTabState, QString> fromJson(const QJsonValue& value);
};

// Upper-case 36-character form, no braces.
QString uuidText(const QUuid& id);
// Exactly a UUID in the 36-character form (either letter case); none otherwise.
std::optional<QUuid> uuidFromText(const QString& text);

} // namespace orvek
