/*
 * Turns a tab record into a JSON object and back. Writing goes straight through the fields and
 * leaves out what is unset; reading goes through a small helper that looks up a key, checks its
 * type and keeps the first problem found. The reading steps hang on one success flag, so after a
 * failure the later ones are skipped and the caller gets that one message instead of a half-filled
 * record. Both directions must agree on the key names and on the text form of a UUID.
 */
#include "AppLogic/Workspace/EditorTabState.h"

#include <QJsonValue>
#include <QUrl>

#include <cmath>

namespace orvek {

QString uuidText(const QUuid& id) {
    // Qt writes the hex digits in lower case, hence the second step.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromText(const QString& text) {
    // Turns away the braced form, 38 characters long, which QUuid::fromString would accept.
    if (text.size() != 36) return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString answers unreadable text with the null UUID, which is also the right answer for
    // the all-zero text. Comparing the text tells the two apart, so an all-zero id still reads
    // back.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return id;
}

QJsonObject EditorTabState::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(id));
    o.insert(QStringLiteral("title"), title);
    if (connectionID) o.insert(QStringLiteral("connectionID"), uuidText(*connectionID));
    if (database) o.insert(QStringLiteral("database"), *database);
    // The key is left out rather than written empty, because fromJson takes its absence as the
    // sign to set textOnDisk. An empty text that belongs in the record is written as "" and stays
    // distinct.
    if (!textOnDisk) o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("cursor"), cursor);
    if (language) o.insert(QStringLiteral("language"), rawValue(*language));
    if (fileURL)
        o.insert(QStringLiteral("fileURL"), QUrl::fromLocalFile(*fileURL).toString(QUrl::FullyEncoded));
    if (encoding) o.insert(QStringLiteral("encoding"), TextFileEncodings::rawValue(*encoding));
    if (isDirty) o.insert(QStringLiteral("isDirty"), *isDirty);
    if (diskStamp) o.insert(QStringLiteral("diskStamp"), diskStamp->toJson());
    if (transactionMode)
        o.insert(QStringLiteral("transactionMode"), TransactionModes::rawValue(*transactionMode));
    if (isPinned) o.insert(QStringLiteral("isPinned"), *isPinned);
    if (baselineText) o.insert(QStringLiteral("baselineText"), *baselineText);
    if (resultsHidden) o.insert(QStringLiteral("resultsHidden"), *resultsHidden);
    if (isHeld) o.insert(QStringLiteral("isHeld"), *isHeld);
    if (textFile) o.insert(QStringLiteral("textFile"), *textFile);
    if (baselineTextFile) o.insert(QStringLiteral("baselineTextFile"), *baselineTextFile);
    return o;
}

namespace {

struct Reader {
    // Only a reference, so the object must outlive the reader; fromJson keeps it in a local for
    // that reason.
    const QJsonObject& object;
    QString problem;

    // Absent for a missing or null key.
    std::optional<QJsonValue> optional(const char* key) const {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) return std::nullopt;
        return v;
    }
    // Keeps the first problem and ignores later ones. It returns false so that a check can fail
    // and report in one statement: fail("id", "is missing") leaves the message "id" is missing,
    // with the key in quotes.
    bool fail(const char* key, const char* what) {
        if (problem.isEmpty())
            problem = QStringLiteral("\"%1\" %2.").arg(QLatin1String(key), QLatin1String(what));
        return false;
    }
    // When a key that isn't required is absent, this succeeds and leaves `out` as it was, so the
    // field keeps its default.
    bool string(const char* key, QString& out, bool required) {
        const auto v = optional(key);
        if (!v) return required ? fail(key, "is missing") : true;
        if (!v->isString()) return fail(key, "is not a text");
        out = v->toString();
        return true;
    }
    // Reads into a local first, so `out` stays unset when the key is absent or bad. An empty
    // string is a value and does set it.
    bool optString(const char* key, std::optional<QString>& out) {
        QString s;
        if (!optional(key)) return true;
        if (!string(key, s, true)) return false;
        out = s;
        return true;
    }
    bool optBool(const char* key, std::optional<bool>& out) {
        const auto v = optional(key);
        if (!v) return true;
        if (!v->isBool()) return fail(key, "is not true or false");
        out = v->toBool();
        return true;
    }
};

} // namespace

std::expected<EditorTabState, QString> EditorTabState::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::unexpected(QStringLiteral("A saved tab is not an object."));
    const QJsonObject object = value.toObject();
    Reader r{object, {}};
    EditorTabState s;
    QString idText;
    bool ok = r.string("id", idText, true);
    if (ok) {
        if (auto id = uuidFromText(idText))
            s.id = *id;
        else
            ok = r.fail("id", "is not a UUID");
    }
    ok = ok && r.string("title", s.title, true);
    std::optional<QString> connection;
    ok = ok && r.optString("connectionID", connection);
    if (ok && connection) {
        if (auto id = uuidFromText(*connection))
            s.connectionID = *id;
        else
            ok = r.fail("connectionID", "is not a UUID");
    }
    ok = ok && r.optString("database", s.database);
    // Only a file tab saved clean may leave its text to its file; records written before that was so
    // always carry it.
    ok = ok && r.string("text", s.text, !r.optional("fileURL") || r.optional("isDirty") == QJsonValue(true));
    if (ok && !r.optional("text")) s.textOnDisk = true;
    if (ok) {
        // JSON numbers arrive as doubles. 12.5 fails the floor test, and the bound is 2^53, up to
        // which a double holds whole numbers exactly, so the cast to qint64 neither overflows nor
        // rounds. A negative cursor is let through.
        const auto cursor = r.optional("cursor");
        if (!cursor)
            ok = r.fail("cursor", "is missing");
        else if (!cursor->isDouble() || cursor->toDouble() != std::floor(cursor->toDouble()) ||
                 std::abs(cursor->toDouble()) > 9007199254740992.0)
            ok = r.fail("cursor", "is not an integer");
        else
            s.cursor = qint64(cursor->toDouble());
    }
    std::optional<QString> language, fileURL, encoding, transactionMode;
    ok = ok && r.optString("language", language);
    if (ok && language) {
        s.language = editorLanguageFromRawValue(*language);
        if (!s.language) ok = r.fail("language", "names no language");
    }
    ok = ok && r.optString("fileURL", fileURL);
    if (ok && fileURL) {
        // isLocalFile looks at the scheme alone, so an address with the file scheme but no path
        // needs the test for an empty path as well.
        const QUrl url(*fileURL, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty())
            ok = r.fail("fileURL", "is not a file URL");
        else
            s.fileURL = url.toLocalFile();
    }
    ok = ok && r.optString("encoding", encoding);
    if (ok && encoding) {
        s.encoding = TextFileEncodings::fromRawValue(*encoding);
        if (!s.encoding) ok = r.fail("encoding", "names no encoding");
    }
    ok = ok && r.optBool("isDirty", s.isDirty);
    if (ok) {
        if (const auto stamp = r.optional("diskStamp")) {
            s.diskStamp = FileStamp::fromJson(*stamp);
            if (!s.diskStamp) ok = r.fail("diskStamp", "is not a size and a date");
        }
    }
    ok = ok && r.optString("transactionMode", transactionMode);
    if (ok && transactionMode) {
        s.transactionMode = TransactionModes::fromRawValue(*transactionMode);
        if (!s.transactionMode) ok = r.fail("transactionMode", "names no transaction mode");
    }
    ok = ok && r.optBool("isPinned", s.isPinned);
    ok = ok && r.optString("baselineText", s.baselineText);
    ok = ok && r.optBool("resultsHidden", s.resultsHidden);
    ok = ok && r.optBool("isHeld", s.isHeld);
    // These names are carried as they stand; whether the files exist is not checked here.
    ok = ok && r.optString("textFile", s.textFile);
    ok = ok && r.optString("baselineTextFile", s.baselineTextFile);
    // Whatever cleared `ok` went through Reader::fail, so there is a message to return.
    if (!ok) return std::unexpected(r.problem);
    return s;
}

} // namespace orvek
