/*
 * Fetches the update feed over the network and turns its JSON into one of three outcomes: a newer
 * release, nothing newer, or an error sentence. check does the download and passes the body to
 * newerRelease, which does the parsing and comparing without any network; outcomeText then words
 * the result. isActive holds the rule for whether updating applies, and isActiveHere feeds it this
 * process's values.
 */
#include "App/Updater.h"

#include "AppLogic/Async/SignalWait.h"
#include "Persistence/AppPaths.h"
#include "Persistence/PasswordStoreChoice.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QVersionNumber>

using namespace Qt::Literals::StringLiterals;

namespace orvek::Updater {

namespace {
// A body of exactly 65536 bytes still passes; check asks for one byte more so that a longer one
// shows itself.
constexpr qint64 largestFeed = 64 * 1024;
}

bool isActive(const QString& feed, bool developmentPasswords, bool testProcess) {
    return !feed.trimmed().isEmpty() && !developmentPasswords && !testProcess;
}

QUrl feed() {
    return QUrl(QString::fromUtf8(ORVEK_UPDATE_FEED));
}

bool isActiveHere() {
    return isActive(feed().toString(), qEnvironmentVariableIsSet(PasswordStoreChoice::environmentVariable),
                    AppPaths::isTestProcess());
}

std::expected<std::optional<Release>, QString> newerRelease(const QByteArray& feedBody,
                                                            const QString& current) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(feedBody, &error);
    // A failed parse leaves an empty document, so this yields an empty string and both failures
    // meet in the one test below.
    const QString version = document.object().value(u"version"_s).toString().trimmed();
    const QVersionNumber offered = QVersionNumber::fromString(version);
    if (error.error != QJsonParseError::NoError || offered.isNull())
        return std::unexpected(u"The update feed couldn't be read."_s);
    // Segments compare as numbers, so 1.10.0 is above 1.9.0; an equal or older offer counts as
    // nothing newer.
    if (QVersionNumber::compare(offered, QVersionNumber::fromString(current)) <= 0) return std::nullopt;
    QUrl page(document.object().value(u"url"_s).toString());
    // Only a web page is offered to open; anything else is dropped.
    if (page.scheme() != u"https"_s) page = QUrl();
    return Release{version, page};
}

QString outcomeText(const std::expected<std::optional<Release>, QString>& outcome, const QString& current) {
    if (!outcome) return outcome.error();
    if (!*outcome) return u"Orvek Riva Dovero "_s + current + u" is the latest version."_s;
    return u"Orvek Riva Dovero "_s + (*outcome)->version + u" is available. You have "_s + current + u"."_s;
}

QCoro::Task<std::expected<std::optional<Release>, QString>> check(QNetworkAccessManager& network, QUrl feed,
                                                                  QString current) {
    QNetworkRequest request(feed);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The manager owns the reply and can take it along when destroyed during the wait, hence the
    // guarded pointer and the second look after it.
    QPointer<QNetworkReply> reply = network.get(request);
    const bool finished = co_await nextEmission(reply.data(), &QNetworkReply::finished);
    if (!finished || !reply) co_return std::unexpected(u"The update check was interrupted."_s);
    // Deletion waits for the event loop, and nothing below suspends, so the reply can still be
    // read.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        co_return std::unexpected(u"Couldn't check for updates: "_s + reply->errorString());
    const QByteArray body = reply->read(largestFeed + 1);
    if (body.size() > largestFeed) co_return std::unexpected(u"The update feed couldn't be read."_s);
    co_return newerRelease(body, current);
}

} // namespace orvek::Updater
