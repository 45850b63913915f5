// The composed application started over a connections.json holding one entry it can't read: the other
// connections are there, the file as it was is set aside with the bad entry in it, and the window says
// so once.

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "StudioTestHarness.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<ModalAlert> alertsTitled(const QString& title) {
    std::vector<ModalAlert> found;
    for (const auto& shown : Modal::shown())
        if (const auto* alert = std::get_if<ModalAlert>(&shown); alert && alert->text == title)
            found.push_back(*alert);
    return found;
}

TEST(StudioStores, AConnectionsFileWithOneBadEntryKeepsTheOthersAndTellsWhereTheFileWent) {
    StudioHarness app;
    const SavedConnection sales(QUuid::createUuid(), u"Sales"_s, u"127.0.0.1"_s, 1433, u"orvek"_s,
                                std::nullopt, false, false);
    const SavedConnection stock(QUuid::createUuid(), u"Stock"_s, u"127.0.0.1"_s, 1433, u"orvek"_s,
                                std::nullopt, false, false);
    // Between them, a connection written with a colour tag this version doesn't know.
    const QByteArray original = "[" + QJsonDocument(sales.toJson()).toJson() +
                                ",{\"id\":\"6F1C2B3A-0D4E-4F50-8A6B-7C8D9E0F1A2B\",\"name\":\"Later\","
                                "\"host\":\"h\",\"username\":\"u\",\"colorTag\":\"ultraviolet\"}," +
                                QJsonDocument(stock.toJson()).toJson() + "]";
    const QString path = app.folder() + u"/connections.json"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }

    const QString title = u"Some saved connections couldn\u2019t be read"_s;
    app.start();
    std::vector<QString> names;
    for (const SavedConnection& c : app.studio->connections().connections())
        names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<QString>{u"Sales"_s, u"Stock"_s}));
    EXPECT_EQ(app.studio->connections().loadError(), std::nullopt);

    const QStringList aside =
        QDir(app.folder()).entryList({u"connections.unreadable-*.json"_s}, QDir::Files, QDir::Name);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(fileBytes(app.folder() + u'/' + aside.front()), original);
    const auto alerts = alertsTitled(title);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts.front().informativeText.startsWith(
        u"1 entry of \u201Cconnections.json\u201D could not be read and was left out (entry 2: "_s))
        << alerts.front().informativeText.toStdString();
    EXPECT_TRUE(alerts.front().informativeText.contains(aside.front() + u"\u201D in "_s + app.folder()))
        << alerts.front().informativeText.toStdString();

    // The next start finds a clean file and says nothing.
    app.stop();
    Modal::clearShown();
    app.start();
    EXPECT_EQ(app.studio->connections().connections().size(), 2u);
    EXPECT_TRUE(alertsTitled(title).empty());
    EXPECT_EQ(QDir(app.folder()).entryList({u"connections.unreadable-*.json"_s}, QDir::Files).size(), 1);
}

} // namespace
} // namespace orvek::apptest
