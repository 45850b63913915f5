// Encryption against the test server's TLS, with throw-away certificates.
#include "ServerFixture.h"

#include "SQLClient/FreeTDSEnvironment.h"
#include "SQLClient/TrustedCertificates.h"
#include "support/TestCertificates.h"

#include <QFile>
#include <QTemporaryDir>

using namespace orvek;
using namespace orvek::testing;

namespace {

// The PEM texts go to the server and the trusted roots; the whole ca is kept as well because a
// test can sign a further server certificate with it.
struct Pki {
    QString caPem;
    QString serverCertificatePem;
    QString serverKeyPem;
    TestCertificate ca;
};

// A CA and a server certificate for 127.0.0.1 and localhost signed by it.
std::optional<Pki> makePki(const QString& caName) {
    const TestCertificate ca = makeTestCa(caName);
    const TestCertificate server = makeServerCertificate(ca);
    // Empty PEM text is the sign that a certificate could not be made, so callers get nullopt
    // instead of a half-filled Pki.
    if (ca.certificatePem.isEmpty() || server.certificatePem.isEmpty() || server.privateKeyPem.isEmpty())
        return std::nullopt;
    return Pki{ca.certificatePem, server.certificatePem, server.privateKeyPem, ca};
}

// Plays the computer's certificate store: its anchors are exactly the roots a test puts in, and
// both settings queries answer nullopt, so trust rests on that list alone.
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
    // Makes two CAs of which only the first becomes a trusted root, so a certificate signed by the
    // other one fails verification. No server starts here, because each test chooses the
    // certificate and whether TLS is required.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        trusted = makePki(QStringLiteral("Orvek Test CA"));
        other = makePki(QStringLiteral("Another CA"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, which is why the tests
        // dereference trusted and other without checking them.
        ASSERT_TRUE(trusted && other) << "could not make the test certificates";
        auto source = std::make_shared<RootsSource>();
        source->roots = TrustedCertificates::certificatesInPem(trusted->caPem.toUtf8());
        // This setting is static, not tied to one connection, so it has to be in place before a
        // test connects and has to be replaced afterwards.
        FreeTDSEnvironment::useTrustedRoots(source, dir.filePath(QStringLiteral("roots")));
    }
    // Runs before the fixture's members are destroyed, so the environment is pointed away from the
    // folder while dir still exists.
    void TearDown() override { FreeTDSEnvironment::useTrustedRoots(nullptr, QString()); }

    // With required false the server only offers TLS, and a client that leaves encryption off gets
    // a session in the clear after its login.
    void startTls(const Pki& pki, bool required) {
        TdsServerOptions options;
        options.tls = TdsTlsOptions{pki.serverCertificatePem, pki.serverKeyPem, required};
        startServer(options);
    }

    // Hands back the result unchecked, since several tests expect a refusal and examine its error.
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
    " could not be reached, refused the encrypted connection, or sent a certificate this computer does not "
    "trust. If the server uses a self-signed certificate, turn on Trust server certificate.");

} // namespace

TEST_F(EncryptionTest, VerifiedAgainstTheTrustedRoots) {
    startTls(*trusted, true);
    // Trust is off, so the connection can succeed only through the roots set in SetUp.
    const auto connection = open(true, false);
    ASSERT_TRUE(connection) << connection.error().description().toStdString();
    EXPECT_TRUE(QCoro::waitFor((*connection)->query(QStringLiteral("SELECT 1"))));
    EXPECT_TRUE(server->sessions().back().encrypted);
    // The roots are written out as a PEM file below the folder that SetUp named.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("roots/trusted-roots.pem"))));
}

TEST_F(EncryptionTest, CertificateOfAnotherCAIsRefused) {
    // Differs from the verified case only in the signing CA, so the refusal comes down to the
    // missing root.
    startTls(*other, true);
    const auto connection = open(true, false);
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().kind, SQLError::Kind::unreachable);
    const QString text = connection.error().description();
    // Only the beginning is compared, which leaves room for further detail after the hint.
    EXPECT_TRUE(text.startsWith(QStringLiteral("The server at 127.0.0.1,") + QString::number(server->port()) +
                                secureHint))
        << text.toStdString();
}

// The chain is good (the trusted CA signed it) but the certificate names another server.
TEST_F(EncryptionTest, CertificateOfTheTrustedCAForAnotherHostIsRefused) {
    const TestCertificate elsewhere = makeServerCertificate(
        trusted->ca, {QStringLiteral("db.example.test"), QStringLiteral("10.20.30.40")});
    ASSERT_FALSE(elsewhere.certificatePem.isEmpty());
    startTls(Pki{trusted->caPem, elsewhere.certificatePem, elsewhere.privateKeyPem, trusted->ca}, true);
    const auto connection = open(true, false);
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().kind, SQLError::Kind::unreachable);
    const QString text = connection.error().description();
    EXPECT_TRUE(text.startsWith(QStringLiteral("The server at 127.0.0.1,") + QString::number(server->port()) +
                                secureHint))
        << text.toStdString();
    // Checks each session the server recorded; if the refused attempt left none, the loop has
    // nothing to object to.
    for (const auto& session : server->sessions()) { // no login got through
        EXPECT_TRUE(session.user.isEmpty());
        EXPECT_TRUE(session.requests.empty());
    }
    // Only the name was wrong: trusting the certificate as it stands connects.
    const auto trusting = open(true, true);
    EXPECT_TRUE(trusting) << trusting.error().description().toStdString();
}

TEST_F(EncryptionTest, TrustServerCertificateAcceptsAnyCertificate) {
    // The same certificate is refused when trust is off.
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
    // The whole session is encrypted here, not just the login, because the server requires it.
    EXPECT_TRUE(server->sessions().back().encrypted);
}

// The server speaks no TLS: it refuses the secure connection before any login is sent, so the text
// says that, and never that a login failed.
TEST_F(EncryptionTest, EncryptOnAgainstAServerWithoutEncryption) {
    startServer({});
    const QString target = QStringLiteral("The server at 127.0.0.1,") + QString::number(server->port());
    const struct {
        bool trust;
        // With trust already on, the expected text leaves out the advice to turn it on.
        QString text;
    } cases[] = {
        {true, target + QStringLiteral(" could not be reached, or it refused the encrypted connection.")},
        {false, target + secureHint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trust);
        const auto connection = open(true, c.trust);
        ASSERT_FALSE(connection);
        EXPECT_EQ(connection.error().kind, SQLError::Kind::unreachable);
        const QString text = connection.error().description();
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
        // The prefix check alone would miss a login failure mentioned later in the text.
        EXPECT_FALSE(text.contains(QStringLiteral("Login failed"))) << text.toStdString();
    }
    for (const auto& session : server->sessions())
        EXPECT_TRUE(session.user.isEmpty()); // no login was sent
}

TEST_F(EncryptionTest, EncryptOffWithAServerThatOffersEncryption) {
    startTls(*other, false);
    const auto connection = open(false, false);
    ASSERT_TRUE(connection) << connection.error().description().toStdString();
    // Only the login packet travels encrypted, and the certificate is not checked.
    EXPECT_TRUE(server->sessions().back().loginEncrypted);
    // The same client settings give an encrypted session when the server requires TLS; here it
    // only offers it.
    EXPECT_FALSE(server->sessions().back().encrypted);
}
