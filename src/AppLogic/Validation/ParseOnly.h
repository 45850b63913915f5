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

// The errors of every batch, in order. Fails with the connection's error, or with a cancelled
// SQLError when `token` is stopped before a batch.
QCoro::Task<std::expected<std::vector<ParseError>, SQLError>>
check(QString text, std::shared_ptr<StreamingSQLConnection> connection, std::stop_token token);

} // namespace orvek::ParseOnly
