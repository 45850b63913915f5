#include "AppLogic/Validation/ParseOnly.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <mutex>

namespace orvek::ParseOnly {

namespace {

// Gathers the errors of one batch; events arrive on the connection's own thread.
struct Collected {
    std::mutex lock;
    std::vector<ParseError> errors;
};

StreamEventHandler collector(std::shared_ptr<Collected> collected, qint64 firstLine) {
    return [collected = std::move(collected), firstLine](const StreamEvent& event) {
        const auto* message = std::get_if<StreamEvents::Message>(&event);
        if (!message || message->severity < 11) return;
        const qint64 line = firstLine + std::max(message->line, 1) - 1;
        std::lock_guard guard(collected->lock);
        collected->errors.push_back({message->number, message->severity, line, message->text});
    };
}

QString withoutTrailingSpace(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.left(end).toString();
}

QCoro::Task<> runEpilogueIgnoringFailures(std::shared_ptr<StreamingSQLConnection> connection) {
    for (const QString& statement : epilogue())
        co_await connection->execute(statement);
}

} // namespace

QStringList prologue() {
    return {QStringLiteral("SET NOEXEC ON"), QStringLiteral("SET PARSEONLY ON")};
}

QStringList epilogue() {
    return {QStringLiteral("SET PARSEONLY OFF"), QStringLiteral("SET NOEXEC OFF")};
}

bool isSafeToSend(std::span<const Token> tokens, QStringView text) {
    for (const Token& token : tokens) {
        if (token.kind == TokenKind::string || token.kind == TokenKind::comment) continue;
        const QStringView word = token.text(text);
        for (const QChar unit : word)
            if (unit.unicode() >= 0x80) return false;
        const QString upper = word.toString().toUpper();
        if (upper.contains(u"PARSEONLY") || upper.contains(u"NOEXEC")) return false;
    }
    return true;
}

QCoro::Task<std::expected<std::vector<ParseError>, SQLError>>
check(QString text, std::shared_ptr<StreamingSQLConnection> connection, std::stop_token token) {
    const LexResult lexed = Lexer::tokenize(text, LexState::normal());
    const std::vector<Batch> batches = StatementSplitter::batches(lexed.tokens, text);

    for (const QString& statement : prologue()) {
        const VoidResult done = co_await connection->execute(statement);
        if (!done) {
            co_await runEpilogueIgnoringFailures(connection);
            co_return std::unexpected(done.error());
        }
    }

    std::vector<ParseError> result;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const Batch& batch = batches[i];
        if (token.stop_requested()) {
            co_await runEpilogueIgnoringFailures(connection);
            co_return std::unexpected(SQLError::cancelled());
        }
        // A text that ends inside a comment, name or string is still being typed there.
        if (i + 1 == batches.size() && !lexed.end.isNormal()) continue;
        std::vector<Token> own;
        for (const Token& t : lexed.tokens)
            if (t.range.start >= batch.range.start && t.range.start < batch.range.end) own.push_back(t);
        if (!isSafeToSend(own, text)) continue;
        const QString sql =
            withoutTrailingSpace(QStringView(text).mid(batch.range.start, batch.range.length()));
        if (sql.isEmpty()) continue;

        auto collected = std::make_shared<Collected>();
        const StreamResult streamed =
            co_await connection->stream(sql, 1, collector(collected, batch.startLine));
        std::vector<ParseError> errors;
        {
            std::lock_guard guard(collected->lock);
            errors = std::move(collected->errors);
        }
        if (!streamed) {
            const auto* failure = std::get_if<SQLError>(&streamed.error());
            if (!failure || failure->kind != SQLError::Kind::Server) {
                co_await runEpilogueIgnoringFailures(connection);
                co_return std::unexpected(failure ? *failure : SQLError::cancelled());
            }
            if (errors.empty())
                errors.push_back(
                    {failure->number, failure->severity, qint64(batch.startLine), failure->message});
        }
        result.insert(result.end(), errors.begin(), errors.end());
    }

    for (const QString& statement : epilogue()) {
        const VoidResult done = co_await connection->execute(statement);
        if (!done) co_return std::unexpected(done.error());
    }
    co_return result;
}

} // namespace orvek::ParseOnly
