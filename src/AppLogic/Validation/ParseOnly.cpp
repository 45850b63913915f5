#include "AppLogic/Validation/ParseOnly.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QPromise>
#include <QThreadPool>

#include <qcoro/qcorofuture.h>

#include <mutex>
#include <utility>
#include <variant>

namespace orvek::ParseOnly {

namespace {

// Gathers the errors of one batch; events arrive on the connection's own thread.
struct Collected {
    std::mutex lock;
    std::vector<ParseError> errors;
    bool answeredWithResult = false;
};

// A batch that is only parsed returns no result. A server that answers one with a result set ran
// it, and may go on to send a value that never ends, which the session would gather beside the
// tab's own run of the same text: the check is stopped as the result begins, before its rows.
StreamEventHandler collector(std::shared_ptr<Collected> collected, qint64 firstLine,
                             std::shared_ptr<StreamingSQLConnection> connection) {
    return [collected = std::move(collected), firstLine,
            connection = std::move(connection)](const StreamEvent& event) {
        if (std::holds_alternative<StreamEvents::ResultSet>(event)) {
            std::lock_guard guard(collected->lock);
            if (!std::exchange(collected->answeredWithResult, true)) connection->cancel();
            return;
        }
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

// Lexing and cutting a text of up to a quarter million units is real work: it runs on the thread
// pool, and the check waits for it without holding up the main thread.
QFuture<std::vector<OutgoingBatch>> outgoingInBackground(QString text) {
    auto promise = std::make_shared<QPromise<std::vector<OutgoingBatch>>>();
    QFuture<std::vector<OutgoingBatch>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, text = std::move(text)] {
        promise->addResult(outgoingBatches(text));
        promise->finish();
    });
    return future;
}

QCoro::Task<> runEpilogueIgnoringFailures(std::shared_ptr<StreamingSQLConnection> connection) {
    for (const QString& statement : epilogue())
        co_await connection->execute(statement);
}

} // namespace

QString ranInsteadText() {
    return QStringLiteral("The server answered the check with a result instead of only parsing the SQL, so "
                          "the check was stopped.");
}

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

std::vector<OutgoingBatch> outgoingBatches(QStringView text) {
    const LexResult lexed = Lexer::tokenize(text, LexState::normal());
    const std::vector<BatchSpan> spans = StatementSplitter::batchSpans(lexed.tokens, text);
    std::vector<OutgoingBatch> out;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Batch& batch = spans[i].batch;
        out.push_back({QString(), batch.startLine});
        // A text that ends inside a comment, name or string is still being typed there.
        if (i + 1 == spans.size() && !lexed.end.isNormal()) continue;
        const TokenSpan own = spans[i].tokens;
        if (!isSafeToSend(std::span(lexed.tokens).subspan(size_t(own.start), size_t(own.end - own.start)),
                          text))
            continue;
        out.back().sql = withoutTrailingSpace(text.mid(batch.range.start, batch.range.length()));
    }
    return out;
}

QCoro::Task<std::expected<std::vector<ParseError>, SQLError>>
check(QString text, std::shared_ptr<StreamingSQLConnection> connection, std::stop_token token) {
    // A stop reaches the statement the server is answering, not only the gap before the next batch:
    // a server that answers a check without end would otherwise keep its session reading for ever.
    const std::stop_callback cancelOnStop(token, [connection] { connection->cancel(); });
    const std::vector<OutgoingBatch> batches = co_await outgoingInBackground(std::move(text));

    for (const QString& statement : prologue()) {
        const VoidResult done = co_await connection->execute(statement);
        if (!done) {
            co_await runEpilogueIgnoringFailures(connection);
            co_return std::unexpected(done.error());
        }
    }

    std::vector<ParseError> result;
    for (const OutgoingBatch& batch : batches) {
        if (token.stop_requested()) {
            co_await runEpilogueIgnoringFailures(connection);
            co_return std::unexpected(SQLError::cancelled());
        }
        if (batch.sql.isEmpty()) continue;
        auto collected = std::make_shared<Collected>();
        const StreamResult streamed =
            co_await connection->stream(batch.sql, 1, collector(collected, batch.startLine, connection));
        std::vector<ParseError> errors;
        bool answeredWithResult = false;
        {
            std::lock_guard guard(collected->lock);
            errors = std::move(collected->errors);
            answeredWithResult = collected->answeredWithResult;
        }
        if (answeredWithResult) {
            co_await runEpilogueIgnoringFailures(connection);
            co_return std::unexpected(SQLError::driver(ranInsteadText()));
        }
        if (!streamed) {
            const auto* failure = std::get_if<SQLError>(&streamed.error());
            if (!failure || failure->kind != SQLError::Kind::server) {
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
