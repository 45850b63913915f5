/*
 * Builds the card in steps that depend on each other: a lookup finds the object and its type code,
 * the type decides which catalog reads follow, and a routine or trigger ends with its definition
 * cut to a head. The first failed read ends the load. The Object Explorer variant runs the same
 * load as a session body and turns a failure into text.
 */
#include "AppLogic/DataTools/QuickDocs.h"

#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/DataTools/CatalogDependencyReader.h"
#include "SQLKit/Dependencies/DependencyObjectType.h"
#include "SQLKit/Tools/ToolSQL.h"

namespace orvek {

using namespace Qt::Literals::StringLiterals;

void QuickDocs::setDefinition(QuickDoc& doc, QString definition) {
    // With CRLF turned into LF first, no line keeps a trailing carriage return. A text of two
    // blank lines, "CREATE PROC p" and "AS" splits into four lines: first stops at 2, so the count
    // and the head both cover two.
    const QStringList lines = definition.replace(u"\r\n"_s, u"\n"_s).split(u'\n');
    qsizetype first = 0;
    while (first < lines.size() && lines[first].trimmed().isEmpty())
        ++first;
    if (first == lines.size()) first = 0; // all blank: from the top
    // The count runs to the end of the text while the head stops at headLines: 50 remaining lines
    // give a count of 50 and a head of 20.
    doc.definitionLines = int(lines.size() - first);
    doc.definitionHead = lines.mid(first, QuickDoc::headLines);
}

QCoro::Task<std::expected<std::optional<QuickDoc>, CatalogReadError>>
QuickDocs::load(SQLConnection& connection, QString database, QString schema, QString name) {
    using Result = std::expected<std::optional<QuickDoc>, CatalogReadError>;
    QString lookupSQL = ToolSQL::inDatabase(database, DependencyQueries::lookup(schema, name));
    RowsResult lookupRows = co_await connection.query(std::move(lookupSQL));
    if (!lookupRows) co_return std::unexpected(CatalogReadError{std::move(lookupRows.error())});
    auto lookup = DependencyQueries::decodeLookup(CatalogDependencyReader::strings(*lookupRows), database);
    if (!lookup) co_return Result(std::nullopt);

    QuickDoc doc{*lookup, std::nullopt, {}, {}, 0};
    // The catalog's spelling, which every later read uses.
    const QString s = lookup->object.schema, n = lookup->object.name;
    const DependencyObjectType kind = DependencyObjectTypes::fromCode(lookup->typeCode);
    switch (kind) {
    case DependencyObjectType::table:
    case DependencyObjectType::view: {
        CatalogResult<TableDetail> table = co_await CatalogReader::table(connection, database, s, n);
        if (!table) co_return std::unexpected(std::move(table.error()));
        doc.table = std::move(*table);
        co_return Result(std::move(doc));
    }
    case DependencyObjectType::procedure:
    case DependencyObjectType::function: {
        CatalogResult<std::vector<ParameterDetail>> parameters =
            co_await CatalogReader::parameters(connection, database, s, n);
        if (!parameters) co_return std::unexpected(std::move(parameters.error()));
        doc.parameters = std::move(*parameters);
        break;
    }
    case DependencyObjectType::trigger:
        break;
    default:
        // Other kinds end here with the lookup's facts alone, before any definition is read.
        co_return Result(std::move(doc));
    }

    // Only routines and triggers get this far. Their definition is selected by object id, so the
    // id has to be resolved first.
    CatalogResult<CatalogObjectID> object = co_await CatalogReader::objectID(connection, database, s, n);
    if (!object) co_return std::unexpected(std::move(object.error()));
    QString definitionSQL = CatalogReader::definitionSQL(database, object->id);
    RowsResult rows = co_await connection.query(std::move(definitionSQL));
    if (!rows) co_return std::unexpected(CatalogReadError{std::move(rows.error())});
    if (rows->empty()) co_return Result(std::move(doc));
    // A missing row or a value that isn't a string is no failure: the card keeps its parameters,
    // with an empty head and a count of 0.
    if (const auto text = rows->front().value(u"definition").stringValue()) setDefinition(doc, *text);
    co_return Result(std::move(doc));
}

QCoro::Task<std::expected<std::optional<QuickDoc>, QString>>
QuickDocs::loadOnExplorer(ExplorerSession session, QUuid serverID, DBObjectName object) {
    using Read = std::optional<QuickDoc>;
    if (!session.explorer()) co_return std::unexpected(CatalogSession::noLongerConnectedText());
    CatalogSession::Body<Read> body =
        [object](CatalogSession::Connection connection) -> QCoro::Task<CatalogSession::Result<Read>> {
        // Captures live in the lambda object, but parameters are stored in the coroutine's own
        // frame. Passing both values as arguments to this captureless coroutine keeps them alive
        // across its waits even when the outer lambda is gone.
        return [](CatalogSession::Connection connection,
                  DBObjectName object) -> QCoro::Task<CatalogSession::Result<Read>> {
            auto loading = load(*connection, object.database, object.schema, object.name);
            auto loaded = co_await std::move(loading);
            if (loaded) co_return *loaded;
            // A missing object is no error: the card says it isn't there.
            if (loaded.error().notFound()) co_return Read();
            co_return std::unexpected(*loaded.error().sqlError());
        }(std::move(connection), object);
    };
    auto running = session.run<Read>(serverID, std::move(body));
    auto outcome = co_await std::move(running);
    if (!outcome) co_return std::unexpected(outcome.error().description());
    co_return *outcome;
}

} // namespace orvek
