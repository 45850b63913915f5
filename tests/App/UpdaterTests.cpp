/*
 * Checks three things: when update checks are active, how a feed's JSON turns into an offer, and
 * how one check runs over HTTP. The first two tests pass literal input to static functions. The
 * last starts a small TCP server on this computer, has it return a canned reply and waits for the
 * check's coroutine to finish.
 */
#include "App/Updater.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(UpdaterTests, ActiveOnlyWithAFeedOutsideDevelopmentAndTests) {
    EXPECT_TRUE(Updater::isActive(u"https://updates.example/feed.json"_s, false, false));
    EXPECT_FALSE(Updater::isActive(u""_s, false, false));
    EXPECT_FALSE(Updater::isActive(u"https://updates.example/feed.json"_s, true, false));
    EXPECT_FALSE(Updater::isActive(u"https://updates.example/feed.json"_s, false, true));
    EXPECT_FALSE(Updater::isActiveHere()); // a test process
}

TEST(UpdaterTests, TheFeedNamesANewerVersionOrNothing) {
    using Release = Updater::Release;
    EXPECT_EQ(Updater::newerRelease(R"({"version":"0.2.0","url":"https://x.example/r"})", u"0.1.0"_s).value(),
              std::optional(Release{u"0.2.0"_s, QUrl(u"https://x.example/r"_s)}));
    // An equal or older version is a successful answer with nothing in it: the outer result holds
    // a value, the inner optional is empty. Unreadable text such as "<html>" below gives an error
    // in the outer result instead.
    EXPECT_EQ(Updater::newerRelease(R"({"version":"0.1.0"})", u"0.1.0"_s).value(), std::nullopt);
    EXPECT_EQ(Updater::newerRelease(R"({"version":"0.0.9"})", u"0.1.0"_s).value(), std::nullopt);
    // A page that isn't a web page is never offered.
    EXPECT_EQ(
        Updater::newerRelease(R"({"version":"1.0","url":"file:///etc/passwd"})", u"0.1.0"_s)->value().page,
        QUrl());
    EXPECT_FALSE(Updater::newerRelease("<html>", u"0.1.0"_s).has_value());
    EXPECT_EQ(Updater::outcomeText(Updater::newerRelease(R"({"version":"0.3"})", u"0.1.0"_s), u"0.1.0"_s),
              u"Orvek Riva Dovero 0.3 is available. You have 0.1.0."_s);
}

TEST(UpdaterTests, ACheckReadsTheFeedOverHTTP) {
    QTcpServer server;
    // No port is given, so the system picks a free one; serverPort() reads it back for the feed's
    // URL.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            const QByteArray body = R"({"version":"9.0.0","url":"https://x.example/9"})";
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    });
    QNetworkAccessManager network;
    const QUrl feed(u"http://127.0.0.1:%1/feed.json"_s.arg(server.serverPort()));
    auto task = Updater::check(network, feed, u"0.1.0"_s);
    // The wait turns the event loop, which the server's handlers on this same thread need in order
    // to answer.
    const auto outcome = QCoro::waitFor(task);
    ASSERT_TRUE(outcome.has_value()) << outcome.error().toStdString();
    ASSERT_TRUE(outcome->has_value());
    EXPECT_EQ((*outcome)->version, u"9.0.0"_s);
}
