#pragma once
// What the tool view tests share: a host that records what the views ask of the window, models over
// answers the test gives (no server), and a grab of a view in the light and the dark palette.

#include "../../StudioUI/GrabPalette.h"
#include "AppLogic/DataTools/DataCompareModel.h"
#include "TextKit/ManualTimeSource.h"
#include "ToolsUI/Tools/ToolHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <map>
#include <memory>
#include <vector>

namespace orvek::testing {

// A host that only writes down what it is asked.
struct RecordingToolHost : ToolHost {
    struct Script {
        QString text, title;
        std::optional<QUuid> serverID;
        std::optional<QString> database;
    };
    std::vector<Script> scripts;
    std::vector<ToolTabContent> opened;
    std::vector<std::pair<QString, QString>> plans; // xml, title
    std::shared_ptr<TimeSource> time = TimeSource::live(); // what scripts are stamped with

    void openScript(const QString& script, const QString& title, std::optional<QUuid> serverID,
                    std::optional<QString> database) override {
        scripts.push_back({script, title, serverID, std::move(database)});
    }
    void open(ToolTabContent content) override { opened.push_back(std::move(content)); }
    std::expected<void, ShowPlanError> openPlan(const QString& xml, const QString& title) override {
        plans.push_back({xml, title});
        return {};
    }
    QDateTime now() const override { return time->now(); }
};

// Lets queued work and finished tasks land: reads answered off the main thread (the comparison, the
// test server) come back through the event loop.
inline void settleTools(int rounds = 4) {
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(2);
    }
}

// Waits, up to 20 s, until the condition holds.
template <typename Condition>
bool settleUntil(Condition condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20000)
        settleTools(1);
    settleTools();
    return condition();
}

// Two tables of the shop, on two servers, read from rows the test sets: Id is the key, Name and
// Price are compared. `Extra` exists only in the source when `extraColumn` is set.
struct CompareRowsFixture {
    QUuid prod = QUuid(QStringLiteral("{5a1f0c3e-9b2d-4e47-8c61-2d0f7e3b9a14}"));
    QUuid test = QUuid(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    std::map<QUuid, std::vector<std::tuple<int, QString, QString>>> rows; // id, name, price
    bool extraColumn = false;
    // Each read answers on a later turn of the event loop, as a server does, so a test can see the
    // load running; off: at once.
    bool answerLater = false;
    int loads = 0;

    DataTableRef source() const {
        return {{prod, QStringLiteral("Prod"), QStringLiteral("Shop")},
                QStringLiteral("dbo"),
                QStringLiteral("Items")};
    }
    DataTableRef target() const {
        return {{test, QStringLiteral("Test"), QStringLiteral("ShopCopy")},
                QStringLiteral("dbo"),
                QStringLiteral("Items")};
    }

    static TableDetail itemsDetail(bool extra) {
        TableDetail d;
        d.schema = QStringLiteral("dbo");
        d.name = QStringLiteral("Items");
        ColumnDetail id;
        id.name = QStringLiteral("Id");
        id.type = QStringLiteral("int");
        id.isNullable = false;
        ColumnDetail name;
        name.name = QStringLiteral("Name");
        name.type = QStringLiteral("nvarchar(50)");
        ColumnDetail price;
        price.name = QStringLiteral("Price");
        price.type = QStringLiteral("decimal(10, 2)");
        d.columns = {id, name, price};
        if (extra) {
            ColumnDetail more;
            more.name = QStringLiteral("Extra");
            more.type = QStringLiteral("int");
            d.columns.push_back(more);
        }
        KeyDetail pk;
        pk.name = QStringLiteral("PK_Items");
        pk.columns = {KeyColumn{QStringLiteral("Id")}};
        d.primaryKey = pk;
        return d;
    }

    // Each side with these ids; the names read "n<id>", or "x<id>" for ids in `changed`.
    void fill(const QUuid& side, const std::vector<int>& ids, const std::set<int>& changed = {}) {
        auto& r = rows[side];
        r.clear();
        for (int id : ids)
            r.push_back(
                {id, (changed.contains(id) ? QStringLiteral("x") : QStringLiteral("n")) + QString::number(id),
                 QStringLiteral("1.50")});
    }

    std::shared_ptr<DataCompareModel> model() {
        auto detail = [this](DataTableRef r) -> QCoro::Task<std::expected<TableDetail, CatalogReadError>> {
            co_return itemsDetail(extraColumn && r.endpoint.serverID == prod);
        };
        auto query = [this](QUuid server) -> DataCompareModel::Query {
            return [this, server](QString) -> QCoro::Task<RowsResult> {
                ++loads;
                if (answerLater) co_await QCoro::sleepFor(std::chrono::milliseconds(0));
                const QStringList columns{QStringLiteral("Id"), QStringLiteral("Name"),
                                          QStringLiteral("Price")};
                std::vector<SQLRow> out;
                for (const auto& [id, name, price] : rows[server])
                    out.emplace_back(columns,
                                     std::vector<SQLValue>{SQLValue::fromInt(id), SQLValue::fromString(name),
                                                           SQLValue::fromString(price)});
                co_return out;
            };
        };
        return std::make_shared<DataCompareModel>(source(), target(), detail, query);
    }
};

inline std::vector<int> idRange(int from, int to) {
    std::vector<int> out;
    for (int i = from; i <= to; ++i)
        out.push_back(i);
    return out;
}

// The widget drawn in light and dark colours and checked (saved as "<name>-light.png" and
// "<name>-dark.png" when ORVEK_GRAB_DIR is set).
inline void grabTool(QWidget& view, const QString& name) {
    const QPalette before = view.palette();
    QImage images[2];
    for (const bool dark : {false, true}) {
        view.setPalette(dark ? grabDarkPalette() : QApplication::palette());
        settleTools(2);
        images[dark] = view.grab().toImage();
    }
    view.setPalette(before);
    expectDrawnInLightAndDark(images[0], images[1], name);
}

} // namespace orvek::testing
