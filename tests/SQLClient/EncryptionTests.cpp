// Encryption against the test server's TLS, with certificates made here by the openssl tool.
#include "ServerFixture.h"

#include "SQLClient/FreeTDSEnvironment.h"
#include "SQLClient/TrustedCertificates.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace orvek;
using namespace orvek::testing;

namespace {

struct Pki {
    QString caPem;
    QString serverCertificatePem;
    QString serverKeyPem;
};

bool openssl(const QString& dir, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(QStringLiteral("openssl"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A CA and a server certificate for 127.0.0.1 and localhost signed by it.
std::optional<Pki> makePki(const QString& dir, const QString& caName) {
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!openssl(dir, QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                          QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"),
                                      QStringLiteral("-out"), QStringLiteral("ca.crt"),
                                      QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                      QStringLiteral("/CN=") + caName, QStringLiteral("-addext"),
                                      QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                      QStringLiteral("-addext"),
                                      QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}))
        return std::nullopt;
    if (!openssl(dir, QStringList{QStringLiteral("req")} + ecKey +
                          QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"),
                                      QStringLiteral("-out"), QStringLiteral("server.csr"),
                                      QStringLiteral("-subj"), QStringLiteral("/CN=localhost")}))
        return std::nullopt;
    QFile ext(dir + QStringLiteral("/ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly)) return std::nullopt;
    ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage="
              "serverAuth\n");
    ext.close();
    if (!openssl(dir, {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.crt"),
                       QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                       QStringLiteral("-out"), QStringLiteral("server.crt"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("ext.cnf")}))
        return std::nullopt;
    Pki pki{readText(dir + QStringLiteral("/ca.crt")), readText(dir + QStringLiteral("/server.crt")),
            readText(dir + QStringLiteral("/server.key"))};
    if (pki.caPem.isEmpty() || pki.serverCertificatePem.isEmpty() || pki.serverKeyPem.isEmpty())
        return std::nullopt;
    return pki;
}

struct RootsSource : CertificateSource {
    std::vector<QByteArray> roots;
    std::expected<std::vector<QByteArray>, int> anchors() const override { return roots; }
    std::optional<std::vector<QByteArray>> certificatesWithSettings(TrustDomain) const override { return {}; }
    std::optional<std::vector<TrustConstraint>> trustSettings(const QByteArray&, TrustDomain) const override {
        return {};
    }
};

class EncryptionTest : public ServerFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("trusted"));
        QDir(dir.path()).mkpath(QStringLiteral("other"));
        trusted = makePki(dir.filePath(QStringLiteral("trusted")), QStringLiteral("Orvek Test CA"));
        other = makePki(dir.filePath(QStringLiteral("other")), QStringLiteral("Another CA"));
        ASSERT_TRUE(trusted && other) << "the openssl tool could not make the test certificates";
        auto source = std::make_shared<RootsSource>();
        source->roots = TrustedCertificates::certificatesInPem(trusted->caPem.toUtf8());
        FreeTDSEnvironment::useTrustedRoots(source, dir.filePath(QStringLiteral("roots")));
    }
    void TearDown() override { FreeTDSEnvironment::useTrustedRoots(nullptr, QString()); }

    void startTls(const Pki& pki, bool required) {
        TdsServerOptions options;
        options.tls = TdsTlsOptions{pki.serverCertificatePem, pki.serverKeyPem, required};
        startServer(options);
    }

    FreeTDSConnection::ConnectResult open(bool encrypt, bool trust) {
        ConnectionConfig c = config();
        c.encrypt = encrypt;
        c.trustServerCertificate = trust;
        return connectWith(c);
    }

    QTemporaryDir dir;
    std::optional<Pki> trusted;
    std::optional<Pki> other;
};

const QString secureHint = QStringLiteral(
    " The secure connection could not be set up; if the server uses a self-signed certificate, turn on Trust "
    "server certificate.");

} // namespace

TEST_F(EncryptionTest, VerifiedAgainstTheTrustedRoots) {
    startTls(*trusted, true);
    const auto connection = open(true, false);
    ASSERT_TRUE(connection) << connection.error().description().toStdString();
    EXPECT_TRUE(QCoro::waitFor((*connection)->query(QStringLiteral("SELECT 1"))));
    EXPECT_TRUE(server->sessions().back().encrypted);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("roots/trusted-roots.pem"))));
}

TEST_F(EncryptionTest, CertificateOfAnotherCAIsRefused) {
    startTls(*other, true);
    const auto connection = open(true, false);
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().kind, SQLError::Kind::LoginFailed);
    const QString text = connection.error().description();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Login failed: Unable to connect to 127.0.0.1,") +
                                QString::number(server->port()) + u'.' + secureHint))
        << text.toStdString();
}

TEST_F(EncryptionTest, TrustServerCertificateAcceptsAnyCertificate) {
    startTls(*other, true);
    const auto connection = open(true, true);
    ASSERT_TRUE(connection) << connection.error().description().toStdString();
    EXPECT_TRUE(server->sessions().back().encrypted);
}

TEST_F(EncryptionTest, EncryptOffAgainstAServerThatRequiresEncryption) {
    startTls(*other, true);
    const auto connection = open(false, false);
    // "request": the library goes along with a server that requires encryption and does not check
    // the certificate.
    ASSERT_TRUE(connection) << connection.error().description().toStdString();
    EXPECT_TRUE(server->sessions().back().encrypted);
}

TEST_F(EncryptionTest, EncryptOnAgainstAServerWithoutEncryption) {
    startServer({});
    const auto connection = open(true, true);
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().kind, SQLError::Kind::LoginFailed);
    EXPECT_TRUE(connection.error().description().startsWith(
        QStringLiteral("Login failed: Unable to connect to 127.0.0.1,")))
        << connection.error().description().toStdString();
}
