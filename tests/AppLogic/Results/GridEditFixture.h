/*
 * Builds a loaded three-row grid model without a server, for tests that edit, paste or apply. The
 * table description, result columns and column map are separate functions that must agree by
 * position, since the model is created from the first and the map and then loaded with the columns
 * and rows.
 */
#pragma once
// A grid over dbo.Orders: Id (identity key), Name, Price, Active (bit), Tax (computed) and a column
// the query computed.

#include "AppLogic/Results/GridEditModel.h"

#include <memory>

namespace orvek::testing {

// The rows the grid loaded, by their place in the result.
inline const GridRowID r0 = GridRowID::existing(0), r1 = GridRowID::existing(1), r2 = GridRowID::existing(2);

inline EditTarget ordersTarget() {
    using namespace Qt::Literals::StringLiterals;
    EditTarget t;
    t.schema = u"dbo"_s;
    t.table = u"Orders"_s;
    // The flags after the type are nullable, identity and computed, in that order.
    t.columns = {{u"Id"_s, u"int"_s, false, true},
                 {u"Name"_s, u"nvarchar(50)"_s, false},
                 {u"Price"_s, u"money"_s, true},
                 {u"Active"_s, u"bit"_s, true},
                 {u"Tax"_s, u"money"_s, true, false, true}};
    t.key = {u"Id"_s};
    return t;
}

inline std::vector<ResultColumn> ordersColumns() {
    using namespace Qt::Literals::StringLiterals;
    return {{u"Id"_s, u"int"_s},     {u"Name"_s, u"nvarchar"_s}, {u"Price"_s, u"money"_s},
            {u"Active"_s, u"bit"_s}, {u"Tax"_s, u"money"_s},     {u"Label"_s, u"nvarchar"_s}};
}

inline std::vector<std::optional<QString>> ordersMap() {
    using namespace Qt::Literals::StringLiterals;
    // The empty last entry marks a result column with no table column behind it, which makes it
    // read-only.
    return {u"Id"_s, u"Name"_s, u"Price"_s, u"Active"_s, u"Tax"_s, std::nullopt};
}

// Tax is a fifth of the price and the label is the name with "!", so orderRow(1, "Ada", 10) holds
// 2 and "Ada!".
inline std::vector<SQLValue> orderRow(int id, const QString& name, double price) {
    return {SQLValue::fromInt(id),           SQLValue::fromString(name),
            SQLValue::fromDouble(price),     SQLValue::fromInt(1),
            SQLValue::fromDouble(price / 5), SQLValue::fromString(name + QStringLiteral("!"))};
}

inline std::unique_ptr<GridEditModel> ordersModel(GridConnect connect = {},
                                                  std::optional<QString> database = {}) {
    using namespace Qt::Literals::StringLiterals;
    // Without a connector, applying fails with "no server" instead of calling an empty function.
    if (!connect)
        connect = []() -> QCoro::Task<ConnectResult> {
            co_return std::unexpected(SQLError::driver(u"no server"_s));
        };
    auto model =
        std::make_unique<GridEditModel>(ordersTarget(), ordersMap(), std::move(database), std::move(connect));
    model->load(ordersColumns(),
                {orderRow(1, u"Ada"_s, 10), orderRow(2, u"Bob"_s, 20), orderRow(3, u"Cy"_s, 30)}, false);
    return model;
}

} // namespace orvek::testing
