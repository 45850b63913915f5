#include "SQLClient/FreeTDSEnvironment.h"

#include <gtest/gtest.h>

using namespace orvek;

TEST(FreeTDSEnvironment, HostCheck) {
    struct Case {
        QString host;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("db.example.com"), true},
        {QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("[::1]"), true},
        {QStringLiteral("my_server-01"), true},
        {QString(), false},
        {QStringLiteral("a,1433"), false},
        {QStringLiteral("HOST\\INSTANCE"), false},
        {QStringLiteral("a b"), false},
        {QStringLiteral("s\u00e9rver"), false},
        {QStringLiteral("host\n[global]"), false},
        {QStringLiteral("host;port=1"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FreeTDSEnvironment::isValidHost(c.host), c.valid) << c.host.toStdString();
}

TEST(FreeTDSEnvironment, ConfEntryLines) {
    ConnectionConfig config(QStringLiteral("db.example.com"), 14330, QStringLiteral("sa"),
                            QStringLiteral("secret"), std::nullopt, false, false, QStringLiteral("app"));
    const QString head = QStringLiteral("[global]\n"
                                        "\ttds version = 7.4\n"
                                        "\ttext size = 2147483647\n"
                                        "\tclient charset = UTF-8\n"
                                        "[orvek_0a1b2c3d]\n"
                                        "\thost = db.example.com\n"
                                        "\tport = 14330\n"
                                        "\ttds version = 7.4\n"
                                        "\tclient charset = UTF-8\n");
    const QString ca = QStringLiteral("/x/trusted-roots.pem");
    const QString alias = QStringLiteral("orvek_0a1b2c3d");

    EXPECT_EQ(FreeTDSEnvironment::confEntry(alias, config, ca),
              head + QStringLiteral("\tencryption = request\n"));
    config.encrypt = true;
    config.trustServerCertificate = true;
    EXPECT_EQ(FreeTDSEnvironment::confEntry(alias, config, ca),
              head + QStringLiteral("\tencryption = require\n"));
    config.trustServerCertificate = false;
    const QString verified = FreeTDSEnvironment::confEntry(alias, config, ca);
    EXPECT_EQ(verified, head + QStringLiteral("\tencryption = require\n"
                                              "\tca file = /x/trusted-roots.pem\n"
                                              "\tcheck certificate hostname = yes\n"));
    EXPECT_EQ(verified.count(u'\n'), 12);
    // The password never reaches the file.
    EXPECT_FALSE(verified.contains(QStringLiteral("secret")));
}

TEST(FreeTDSEnvironment, ConfigFileIsPerProcess) {
    const QString path = FreeTDSEnvironment::configFilePath();
    EXPECT_TRUE(path.startsWith(FreeTDSEnvironment::configDirectory() + QStringLiteral("/orvek_")));
    EXPECT_TRUE(path.endsWith(u'-' + QString::number(::getpid()) + QStringLiteral(".conf")));
    EXPECT_EQ(path, FreeTDSEnvironment::configFilePath());
    EXPECT_EQ(QString::fromLocal8Bit(qgetenv("FREETDSCONF")), path); // set by the test main's set-up
}
