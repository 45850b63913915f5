// TLS inside PRELOGIN, checked with FreeTDS (GnuTLS) at each of its encryption settings.
#include "FreeTdsClient.h"
#include "support/TdsTestServer.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace orvek::test;
using namespace std::chrono_literals;

namespace {

class Tls : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ca = new TestCertificate(makeTestCa());
        serverCertificate = new TestCertificate(makeServerCertificate(*ca));
        otherCa = new TestCertificate(makeTestCa(QStringLiteral("Somebody Else")));
    }
    static void TearDownTestSuite() {
        delete ca;
        delete serverCertificate;
        delete otherCa;
    }

    void startServer(bool required, const TestCertificate* certificate = nullptr) {
        if (!certificate) certificate = serverCertificate;
        TdsServerOptions options;
        options.tls = TdsTlsOptions{certificate->certificatePem, certificate->privateKeyPem, required};
        server = std::make_unique<TdsTestServer>(options);
        ASSERT_TRUE(server->start()) << server->lastError().toStdString();
        server->addRule(TdsRule{QStringLiteral("SELECT secret"),
                                false,
                                {TdsResultSet{{{QStringLiteral("s"), TdsType::NVarChar, 40}},
                                              {{QStringLiteral("through TLS")}},
                                              {},
                                              std::nullopt}}});
    }

    QString writeFile(const QString& name, const QString& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) file.write(text.toUtf8());
        return path;
    }

    // Logs in with DB-Library with these freetds.conf lines and runs one query; its text, or empty.
    QString query(const QString& confLines) {
        auto connection = DbConnection::open(server->port(), user, password, confLines);
        if (!connection) return {};
        const auto results = connection->run(QStringLiteral("SELECT secret"));
        if (results.size() != 1 || results[0].rows.size() != 1) return {};
        return results[0].rows[0][0].text;
    }

    static TestCertificate* ca;
    static TestCertificate* serverCertificate;
    static TestCertificate* otherCa;
    std::unique_ptr<TdsTestServer> server;
    QTemporaryDir dir;
};

TestCertificate* Tls::ca = nullptr;
TestCertificate* Tls::serverCertificate = nullptr;
TestCertificate* Tls::otherCa = nullptr;

TEST_F(Tls, CertificatesNameTheServerAndChainToTheCa) {
    const auto certificates = QSslCertificate::fromData(serverCertificate->certificatePem.toLatin1());
    ASSERT_EQ(certificates.size(), 1);
    const auto names = certificates[0].subjectAlternativeNames();
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(names.values(QSsl::DnsEntry).contains(QStringLiteral("localhost")));
    const auto authority = QSslCertificate::fromData(ca->certificatePem.toLatin1());
    ASSERT_EQ(authority.size(), 1);
    EXPECT_EQ(certificates[0].issuerDisplayName(), authority[0].subjectDisplayName());
}

TEST_F(Tls, EachClientSettingGetsItsEncryption) {
    startServer(false);
    struct Case {
        const char* encryption;
        bool encrypted;
        bool loginEncrypted;
    };
    const Case cases[] = {
        {"require", true, true},
        {"request", false, true}, // FreeTDS sends ENCRYPT_OFF: only the login travels through TLS
        {"off", false, false},
    };
    int sessions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encryption);
        EXPECT_EQ(query(QStringLiteral("\tencryption = %1").arg(QString::fromLatin1(c.encryption))),
                  QStringLiteral("through TLS"));
        ASSERT_TRUE(server->waitForClosedSessions(++sessions, 10s));
        const TdsSessionRecord record = server->sessions().back();
        EXPECT_EQ(record.encrypted, c.encrypted);
        EXPECT_EQ(record.loginEncrypted, c.loginEncrypted);
        EXPECT_EQ(record.user, user);
    }
}

TEST_F(Tls, TheCertificateIsCheckedAgainstTheGivenCa) {
    startServer(false);
    const QString goodCa = writeFile(QStringLiteral("ca.pem"), ca->certificatePem);
    const QString wrongCa = writeFile(QStringLiteral("other.pem"), otherCa->certificatePem);
    EXPECT_EQ(query(QStringLiteral("\tencryption = require\n\tca file = %1").arg(goodCa)),
              QStringLiteral("through TLS"));
    EXPECT_EQ(query(QStringLiteral("\tencryption = require\n\tca file = %1").arg(wrongCa)), QString());
}

TEST_F(Tls, ACertificateForAnotherHostIsRefusedWhenTheCaIsChecked) {
    const TestCertificate elsewhere = makeServerCertificate(*ca, {QStringLiteral("db.example.org")});
    startServer(false, &elsewhere);
    const QString caFile = writeFile(QStringLiteral("ca.pem"), ca->certificatePem);
    EXPECT_EQ(query(QStringLiteral("\tencryption = require\n\tca file = %1").arg(caFile)), QString());
    // Without a CA file FreeTDS encrypts without checking the certificate at all.
    EXPECT_EQ(query(QStringLiteral("\tencryption = require")), QStringLiteral("through TLS"));
}

TEST_F(Tls, CancelWorksInsideAnEncryptedSession) {
    startServer(true);
    TdsResultSet endless{
        {{QStringLiteral("n"), TdsType::Int}}, {{qlonglong(1)}, {qlonglong(2)}}, {}, 10'000'000};
    server->addRule(TdsRule{QStringLiteral("SELECT endless"), false, {endless}});
    auto connection =
        DbConnection::open(server->port(), user, password, QStringLiteral("\tencryption = require"));
    ASSERT_TRUE(connection.has_value());
    DBPROCESS* p = connection->handle();
    ASSERT_EQ(dbcmd(p, "SELECT endless"), DbSucceed);
    ASSERT_EQ(dbsqlexec(p), DbSucceed);
    ASSERT_EQ(dbresults(p), DbSucceed);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(dbnextrow(p), REG_ROW);
    EXPECT_EQ(dbcancel(p), DbSucceed);
    const auto results = connection->run(QStringLiteral("SELECT secret"));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].rows.at(0).at(0).text, QStringLiteral("through TLS"));
    EXPECT_TRUE(server->sessions().at(0).encrypted);
}

TEST_F(Tls, ARequiredEncryptionRefusesAClientThatWillNot) {
    startServer(true);
    EXPECT_EQ(query(QStringLiteral("\tencryption = off")), QString());
    EXPECT_EQ(query(QStringLiteral("\tencryption = request")), QStringLiteral("through TLS"));
    ASSERT_TRUE(server->waitForClosedSessions(2, 10s));
    const auto sessions = server->sessions();
    EXPECT_TRUE(sessions[0].requests.empty());
    EXPECT_TRUE(sessions[0].user.isEmpty());
    EXPECT_TRUE(sessions[1].encrypted);
}

TEST_F(Tls, TsqlRunsAQueryOverTls) {
    startServer(true);
    const FreeTdsConfig config(server->port(), QStringLiteral("\tencryption = require"));
    const ToolRun run = runTool(QStringLiteral("tsql"),
                                {QStringLiteral("-S"), QStringLiteral("orvektest"), QStringLiteral("-U"),
                                 user, QStringLiteral("-P"), password},
                                config, QStringLiteral("SELECT secret\ngo\nquit\n"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("s\nthrough TLS\n"))) << run.out.toStdString();
}

} // namespace
