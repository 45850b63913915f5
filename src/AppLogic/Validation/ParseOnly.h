#pragma once
// Checking a text on an open session in parse-only mode: the server parses each batch and reports
// its errors, and runs nothing.

#include "AppLogic/Validation/ParseCheck.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Lexing/Token.h"

#include <QStringList>

#include <expected>
#include <memory>
#include <span>
#include <stop_token>

namespace orvek::ParseOnly {

QStringList prologue(); // "SET NOEXEC ON", "SET PARSEONLY ON"
QStringList epilogue(); // "SET PARSEONLY OFF", "SET NOEXEC OFF"

// False when a token other than a string or comment holds a character outside ASCII or names
// PARSEONLY or NOEXEC: such a batch could switch parse-only mode off, or hide a word that does.
bool isSafeToSend(std::span<const Token> tokens, QStringView text);

// One batch as it goes to the server: its text without trailing white space (empty when it is not
// sent), and the editor line (from 0) it starts on.
struct OutgoingBatch {
    QString sql;
    qsizetype startLine = 0;
    bool operator==(const OutgoingBatch&) const = default;
};

// Every batch of the text, in order, with nothing to send for the last one when the text ends
// inside a comment, name or string, for one that isSafeToSend refuses, and for one of blanks. One
// pass over the tokens: each batch reads its own span of them.
std::vector<OutgoingBatch> outgoingBatches(QStringView text);

// What a check says of a server that answered a batch with a result set rather than only parsing it.
QString ranInsteadText();

// The errors of every batch, in order. Fails with the connection's error, or with a cancelled
// SQLError when `token` is stopped: the connection is cancelled at once, so the batch under way ends
// too; a batch the server answers with a result set is stopped as it begins and fails the check with
// ranInsteadText.
QCoro::Task<std::expected<std::vector<ParseError>, SQLError>>
check(QString text, std::shared_ptr<StreamingSQLConnection> connection, std::stop_token token);

} // namespace orvek::ParseOnly
