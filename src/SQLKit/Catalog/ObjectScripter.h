#pragma once

#include "SQLKit/Catalog/TableDetail.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace orvek {

// Identifier quoting, the single-line form of free text, and the statement templates the object
// explorer opens for review. Templates use single line feeds and never end with one.
namespace ObjectScripter {
// "[" + the identifier with every "]" doubled + "]".
QString quote(QStringView identifier);
// quote(schema) + "." + quote(name).
QString qualified(QStringView schema, QStringView name);
// The text with every line-break scalar (LF, VT, FF, CR, NEL, LS, PS) replaced by one space, so it
// can follow "--" on one script line.
QString commentSafe(QStringView text);
// The text with "/*" and "*/" broken apart, so it can stand inside a block comment.
QString blockCommentSafe(QStringView text);
// "N'" + the text with every "'" doubled + "'".
QString unicodeLiteral(QStringView text);
// Quoted key columns, " DESC" after descending ones, joined by ", ".
QString keyList(const std::vector<KeyColumn>& columns);

QString select(const TableDetail& table, std::optional<int> top = std::nullopt);
QString insert(const TableDetail& table);
QString update(const TableDetail& table);
QString deleteRows(const TableDetail& table);
QString exec(QStringView schema, QStringView name, const std::vector<ParameterDetail>& parameters);
QString selectFunction(QStringView schema, QStringView name, const std::vector<ParameterDetail>& parameters,
                       bool tableValued);
// The definition with its leading CREATE made CREATE OR ALTER; other texts come back unchanged.
QString createOrAlter(const std::optional<QString>& definition);
// CREATE TABLE with keys and checks, then foreign keys and indexes, then "GO".
QString createTable(const TableDetail& table);
} // namespace ObjectScripter

} // namespace orvek
