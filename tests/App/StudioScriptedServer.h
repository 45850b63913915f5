#pragma once
// The tds-test-server program on a script the test writes (the port it prints is where it
// listens), and the rules the window tests give it: the version probe every login makes and result
// sets of text columns.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvek::apptest {

using namespace Qt::Literals::StringLiterals;

inline QJsonObject textColumnRule(const QString& name) {
    return {{u"name"_s, name}, {u"type"_s, u"nvarchar"_s}, {u"length"_s, 400}};
}

inline QJsonObject textResultRule(const QString& pattern, const QStringList& columns,
                                  const QList<QStringList>& rows, bool regex = false) {
    QJsonArray cols;
    for (const QString& c : columns)
        cols.append(textColumnRule(c));
    QJsonArray data;
    for (const QStringList& row : rows)
        data.append(QJsonArray::fromStringList(row));
    return {{u"pattern"_s, pattern},
            {u"regex"_s, regex},
            {u"uses"_s, -1},
            {u"actions"_s, QJsonArray{QJsonObject{
                               {u"resultSet"_s, QJsonObject{{u"columns"_s, cols}, {u"rows"_s, data}}}}}}};
}

// What the connection asks of every server as it logs in.
inline QJsonObject versionProbeRule() {
    return textResultRule(
        u"SERVERPROPERTY\\('ProductVersion'\\)"_s,
        {u"version"_s, u"edition"_s, u"engine"_s, u"agent"_s, u"ssisdb"_s, u"distributor"_s, u"login"_s},
        {{u"16.0.1000.6"_s, u"Developer Edition (64-bit)"_s, u"3"_s, u"1"_s, u"0"_s, u"0"_s, u"orvek"_s}},
        true);
}

class StudioScriptedServer {
public:
    explicit StudioScriptedServer(const QString& folder)
        : m_script(folder + u"/server.json"_s) {}
    ~StudioScriptedServer() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QJsonArray rules;
    // When set, the databases the server has besides master, tempdb, model and msdb: a login or a
    // USE naming another is refused as SQL Server refuses it. Unset, every name is a database.
    std::optional<QStringList> databases;
    // When set, the server's `tls` options (its certificate and key, whether it demands TLS).
    std::optional<QJsonObject> tls;
    bool start() {
        QFile file(m_script);
        if (!file.open(QIODevice::WriteOnly)) return false;
        QJsonObject options{{u"port"_s, 0}};
        if (databases) options.insert(u"databases"_s, QJsonArray::fromStringList(*databases));
        if (tls) options.insert(u"tls"_s, *tls);
        file.write(QJsonDocument(QJsonObject{{u"options"_s, options}, {u"rules"_s, rules}}).toJson());
        file.close();
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QString::fromUtf8(TDS_TEST_SERVER_PROGRAM), {m_script});
        if (!m_process.waitForStarted(10000)) return false;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000)) return false;
        port = QString::fromLatin1(m_process.readLine()).trimmed().toInt();
        return port > 0;
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    int port = 0;

private:
    QString m_script;
    QProcess m_process;
};

} // namespace orvek::apptest
