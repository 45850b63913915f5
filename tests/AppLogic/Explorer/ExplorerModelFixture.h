#pragma once
// An explorer model over the TDS test server's small catalog, with helpers that name the nodes of
// the Sales database.

#include "ExplorerCatalog.h"

#include <QSignalSpy>

namespace orvek::testing {

class ExplorerModelTest : public ExplorerServerTest {
protected:
    void SetUp() override {
        ExplorerServerTest::SetUp();
        addProbe(*server);
        addExplorerCatalog(*server);
        ASSERT_TRUE(env.connectionStore->save({saved}));
        model = makeModel();
    }

    QString serverKey() const { return ExplorerIds::server(saved.id); }
    QString databasesID() const { return serverKey() + QStringLiteral("/f:databases"); }
    QString salesID() const { return databasesID() + QStringLiteral("/i:database:.Sales"); }
    QString tablesID() const { return salesID() + QStringLiteral("/f:tables"); }
    QString ordersID() const { return tablesID() + QStringLiteral("/i:table:dbo.Orders"); }
    QString ordersColumnsID() const { return ordersID() + QStringLiteral("/f:columns"); }

    ExplorerNode node(const QString& id) const {
        auto found = model->find(id);
        EXPECT_TRUE(found.has_value()) << id.toStdString();
        return found.value_or(ExplorerNode{});
    }

    void connectLocal() {
        QCoro::waitFor(model->connect(saved));
        ASSERT_TRUE(model->server(saved.id).has_value());
    }

    // Expands the node (without the background load) and waits for its load.
    void open(const QString& id) {
        const ExplorerNode n = node(id);
        model->setExpanded(n, true, false);
        QCoro::waitFor(model->expand(n));
    }

    void openDownToOrdersColumns() {
        connectLocal();
        for (const QString& id : {serverKey(), databasesID(), salesID(), tablesID(), ordersID(), ordersColumnsID()})
            open(id);
    }

    // The visible rows, ids relative to the server's ("~" stands for it).
    QStringList rowIDs() const {
        QStringList ids;
        for (const ExplorerRow& row : model->rows())
            ids << QString(row.id).replace(serverKey(), QStringLiteral("~"));
        return ids;
    }

    QStringList childTitles(const QString& id) const {
        QStringList titles;
        for (const ExplorerNode& child : model->visibleChildren(node(id)))
            titles << model->title(child);
        return titles;
    }

    std::unique_ptr<ObjectExplorerModel> model;
};

} // namespace orvek::testing
