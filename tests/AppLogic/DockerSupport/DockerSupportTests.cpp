#include "AppLogic/DockerSupport/DockerSupport.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

std::vector<DockerPort> portsOf(const QString& line) {
    const auto containers = DockerSupport::parse(line);
    return containers.empty() ? std::vector<DockerPort>{} : containers.front().ports;
}

} // namespace

TEST(DockerSupport, LocalHosts) {
    for (const char* host :
         {"localhost", "  LOCALHOST\t", "[::1]", "::1", "127.0.0.2", "(LOCAL)", ".", "127.0.0.1"})
        EXPECT_TRUE(DockerSupport::isLocal(QString::fromLatin1(host))) << host;
    for (const char* host :
         {"0.0.0.0", "::", "localhost\\SQLEXPRESS", "localhost,1433", "db.example.com", "192.168.1.5", ""})
        EXPECT_FALSE(DockerSupport::isLocal(QString::fromLatin1(host))) << host;
}

TEST(DockerSupport, ListingLinesGiveContainersWithTheirPublishedPorts) {
    const auto containers = DockerSupport::parse(
        u"sql1 0.0.0.0:1433->1433/tcp, :::1433->1433/tcp\r\n\n   \nweb\u2028a,b  1433/tcp, 80->80/tcp\n"_s);
    ASSERT_EQ(containers.size(), 3u);
    EXPECT_EQ(containers[0].name, u"sql1"_s);
    EXPECT_EQ(containers[0].ports,
              (std::vector<DockerPort>{{u"0.0.0.0"_s, 1433, 1433}, {u"::"_s, 1433, 1433}}));
    EXPECT_EQ(containers[1], (DockerContainer{u"web"_s, {}}));
    EXPECT_EQ(containers[2], (DockerContainer{u"a"_s, {}}));
}

TEST(DockerSupport, PortSpecificationsAndRanges) {
    struct Case {
        QString spec;
        std::vector<DockerPort> ports;
    };
    const Case cases[] = {
        {u"[::]:14330->1433/tcp"_s, {{u"::"_s, 14330, 1433}}},
        {u"0.0.0.0:5000-5002->6000-6002/tcp"_s,
         {{u"0.0.0.0"_s, 5000, 6000}, {u"0.0.0.0"_s, 5001, 6001}, {u"0.0.0.0"_s, 5002, 6002}}},
        {u"0.0.0.0:5000-5002->6000/tcp"_s,
         {{u"0.0.0.0"_s, 5000, 6000}, {u"0.0.0.0"_s, 5001, 6000}, {u"0.0.0.0"_s, 5002, 6000}}},
        {u"0.0.0.0:5000-5001->tcp"_s, {{u"0.0.0.0"_s, 5000, 0}, {u"0.0.0.0"_s, 5001, 0}}},
        {u"0.0.0.0:1-20000->1/tcp"_s, {}},
        {u"0.0.0.0:5002-5000->1433/tcp"_s, {}},
        {u"1433/tcp"_s, {}},
        {u"1433->1433/tcp"_s, {}},
        {u":1433->1433/tcp"_s, {{QString(), 1433, 1433}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(portsOf(u"c "_s + c.spec), c.ports) << c.spec.toStdString();
}

TEST(DockerSupport, OnlyTheSixLocalAddressesChooseAContainerAndTheFirstListedWins) {
    const auto containers = DockerSupport::parse(
        u"lan 192.168.1.5:1433->1433/tcp\nfirst [::]:1433->1433/tcp\nsecond 127.0.0.1:1433->1433/tcp\nother 0.0.0.0:1434->1433/tcp"_s);
    EXPECT_EQ(DockerSupport::container(1433, containers)->name, u"first"_s);
    EXPECT_EQ(DockerSupport::container(1434, containers)->name, u"other"_s);
    EXPECT_EQ(DockerSupport::container(1435, containers), std::nullopt);
    EXPECT_EQ(DockerSupport::container(1433, DockerSupport::parse(u"lan 192.168.1.5:1433->1433/tcp"_s)),
              std::nullopt);
}
