/*
 * Turns an orvek URL into a value for the caller to act on and does nothing more with it. Parsing
 * splits the query into items, then the host picks the result. Finding the saved connection is a
 * separate step on the parsed query.
 */
#include "AppLogic/Urls/AppURL.h"

namespace orvek {

namespace {

struct QueryItem {
    QString name;
    std::optional<QString> value; // absent when the item has no "="
};

// Split by hand: QUrlQuery can't tell "a" from "a=", and would turn "+" into a space in places.
std::vector<QueryItem> queryItems(const QUrl& url) {
    std::vector<QueryItem> items;
    if (!url.hasQuery()) return items;
    // Splitting while still encoded keeps an escaped "&" inside its item: "sql=a%26b" is one item
    // with the value "a&b".
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& part : query.split(u'&')) {
        // The first "=" separates, so "sql=a=b" gives the value "a=b".
        const qsizetype equals = part.indexOf(u'=');
        QueryItem item;
        item.name = QUrl::fromPercentEncoding(part.left(equals < 0 ? part.size() : equals).toUtf8());
        if (equals >= 0) item.value = QUrl::fromPercentEncoding(part.mid(equals + 1).toUtf8());
        items.push_back(std::move(item));
    }
    return items;
}

// The first match ends the search even when it has no value: "sql&sql=x" gives nothing.
std::optional<QString> valueOf(const std::vector<QueryItem>& items, const QString& name) {
    for (const QueryItem& item : items)
        if (item.name == name) return item.value;
    return std::nullopt;
}

} // namespace

std::optional<AppURL> AppURL::parse(const QUrl& url) {
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("orvek")) return std::nullopt;
    const std::vector<QueryItem> items = queryItems(url);
    const QString host = url.host();
    if (host.isEmpty()) return std::nullopt;
    const QString lower = host.toLower();
    if (lower == QStringLiteral("editor")) return AppURL{OpenEditor{}};
    if (lower == QStringLiteral("query")) {
        NewQuery query;
        // A missing sql becomes empty text; the other two keep absent apart from empty.
        query.sql = valueOf(items, QStringLiteral("sql")).value_or(QString());
        query.connectionName = valueOf(items, QStringLiteral("connection"));
        query.database = valueOf(items, QStringLiteral("database"));
        return AppURL{std::move(query)};
    }
    return std::nullopt;
}

std::optional<QUuid> AppURL::connectionFor(const NewQuery& query, const std::vector<SavedConnection>& saved) {
    if (!query.connectionName) return std::nullopt;
    for (const SavedConnection& connection : saved)
        if (connection.name == *query.connectionName) return connection.id;
    return std::nullopt;
}

} // namespace orvek
