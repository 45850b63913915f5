#pragma once
// The TDS test server in a process of its own, for the cases whose memory figure must count the
// window alone: the server's prepared answers and the packets it encodes stay in the other process.
// The script is the server program's JSON (`rules` of `pattern` and `actions`, and its `options`:
// a `tls` certificate, say), written to a temporary folder; the program prints its port once it
// listens.

#include "support/TdsTestServer.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>

namespace orvek::bench {

class ServerProgram {
public:
    // `rules`: the cases' own; the version probe every login makes is answered too.
    explicit ServerProgram(QJsonArray rules, QJsonObject options = {}) {
        const test::TdsServerOptions defaults;
        rules.prepend(versionProbe(defaults.user));
        const QString path = m_dir.filePath(QStringLiteral("script.json"));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) ||
                file.write(QJsonDocument(QJsonObject{{QStringLiteral("rules"), rules},
                                                     {QStringLiteral("options"), options}})
                               .toJson(QJsonDocument::Compact)) < 0) {
                std::fprintf(stderr, "test server script: %s\n", qPrintable(file.errorString()));
                return;
            }
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TDS_TEST_SERVER_PROGRAM), {path});
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(60000)) {
            std::fprintf(stderr, "test server program: %s\n", qPrintable(m_process.errorString()));
            return;
        }
        m_port = static_cast<quint16>(m_process.readLine().trimmed().toUInt());
    }
    ~ServerProgram() {
        m_process.kill();
        m_process.waitForFinished();
    }
    ServerProgram(const ServerProgram&) = delete;
    ServerProgram& operator=(const ServerProgram&) = delete;

    // 0: the program did not start.
    quint16 port() const { return m_port; }
    test::TdsServerOptions options() const { return {}; }

    // The answer a server of today gives the probe, as ComposedWindow::answerVersionProbe makes it.
    static QJsonObject versionProbe(const QString& login) {
        QJsonArray columns;
        for (const char* name : {"version", "edition", "engine", "agent", "ssisdb", "distributor", "login"})
            columns.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                                       {QStringLiteral("type"), QStringLiteral("nvarchar")},
                                       {QStringLiteral("length"), 400}});
        const QJsonArray row{QStringLiteral("16.0.1000.6"),
                             QStringLiteral("Developer Edition (64-bit)"),
                             QStringLiteral("3"),
                             QStringLiteral("1"),
                             QStringLiteral("0"),
                             QStringLiteral("0"),
                             login};
        return QJsonObject{
            {QStringLiteral("pattern"), QStringLiteral("SERVERPROPERTY\\('ProductVersion'\\)")},
            {QStringLiteral("regex"), true},
            {QStringLiteral("actions"),
             QJsonArray{QJsonObject{
                 {QStringLiteral("resultSet"), QJsonObject{{QStringLiteral("columns"), columns},
                                                           {QStringLiteral("rows"), QJsonArray{row}}}}}}}};
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace orvek::bench
