/*
 * Checks how a start's arguments are made independent of its working folder, and how messages are
 * framed as bytes for another instance. Frames are appended to a buffer that the receiver owns,
 * and take() removes one from its front once it is complete.
 */
#include "App/InstanceMessage.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(InstanceMessageTests, LinksStayAndPathsBecomeAbsolute) {
    struct Case {
        QString argument;
        QString expected;
    };
    // A relative path is resolved against the sender's folder, since the receiver may run in
    // another: from /home/ana/work, ../other/a b.sql becomes /home/ana/other/a b.sql.
    const Case cases[] = {
        {u"orvek://query?sql=SELECT%201"_s, u"orvek://query?sql=SELECT%201"_s},
        {u"ORVEK://query"_s, u"ORVEK://query"_s},
        {u"script.sql"_s, u"/home/ana/work/script.sql"_s},
        {u"../other/a b.sql"_s, u"/home/ana/other/a b.sql"_s},
        {u"/tmp/x.orvektrace"_s, u"/tmp/x.orvektrace"_s},
        {u"file:///tmp/y.sql"_s, u"/tmp/y.sql"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstanceMessages::normalisedArguments({c.argument}, u"/home/ana/work"_s),
                  QStringList{c.expected})
            << c.argument.toStdString();
}

TEST(InstanceMessageTests, FramesArriveWholeEvenInPieces) {
    const InstanceMessage message{{u"orvek://query?sql=x"_s, u"/tmp/é.sql"_s}, u"token-1"_s};
    const QByteArray frame = InstanceMessages::encode(message) + InstanceMessages::encode({});
    QByteArray buffer;
    std::vector<InstanceMessage> received;
    // With one byte more each time, take() must report an incomplete frame as neither a message
    // nor a failure.
    for (char byte : frame) {
        buffer.append(byte);
        auto decoded = InstanceMessages::take(buffer);
        ASSERT_FALSE(decoded.failed);
        if (decoded.message) received.push_back(*decoded.message);
    }
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], message);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(InstanceMessageTests, OversizedOrMalformedFramesFail) {
    // The first four bytes announce 2147483647 bytes and two follow; this must fail at once, not
    // wait for the rest.
    QByteArray huge = QByteArray::fromHex("7fffffff") + "{}";
    EXPECT_TRUE(InstanceMessages::take(huge).failed);
    QByteArray garbage = QByteArray::fromHex("00000003") + "abc";
    EXPECT_TRUE(InstanceMessages::take(garbage).failed);
}
