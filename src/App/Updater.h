#pragma once
// The update hook. It is a property of the build: active only when the build names a feed, never
// with development passwords and never under tests. A check reads the feed and names a newer
// version; it downloads and runs nothing.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace orvek::Updater {

// `developmentPasswords`: whether ORVEK_DEVELOPMENT_PASSWORDS is set, whatever its value.
bool isActive(const QString& feed, bool developmentPasswords, bool testProcess);
// The rule for this process: the build's feed, its environment, whether it is a test.
bool isActiveHere();
QUrl feed();

// The feed is JSON: {"version": "1.2.0", "url": "https://…"}. The newer version's text when the
// feed names one above `current`; none when this build is current.
struct Release {
    QString version;
    QUrl page;
    bool operator==(const Release&) const = default;
};
std::expected<std::optional<Release>, QString> newerRelease(const QByteArray& feedBody,
                                                            const QString& current);
// The user's sentence for a check's outcome.
QString outcomeText(const std::expected<std::optional<Release>, QString>& outcome, const QString& current);

QCoro::Task<std::expected<std::optional<Release>, QString>> check(QNetworkAccessManager& network, QUrl feed,
                                                                  QString current);

} // namespace orvek::Updater
