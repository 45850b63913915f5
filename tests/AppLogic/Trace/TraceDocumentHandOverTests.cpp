#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceDocumentLoader.h"
#include "AppLogic/Trace/TraceDocumentRequest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

TraceDocument documentOf(const QString& text) {
    TraceDocument document;
    document.header.format = TraceFile::format;
    document.header.version = TraceFile::version;
    TraceEvent event;
    event.kind = EventKind::sql_batch_completed;
    event.text = text;
    document.events.push_back(event);
    document.header.eventCount = 1;
    return document;
}

TEST(OpenDocuments, EachParkedDocumentIsHandedOutOnceUnderItsOwnIdentifier) {
    OpenDocuments documents;
    const QUuid first = documents.add(documentOf(u"SELECT 1"_s), u"first"_s, u"/tmp/first.orvektrace"_s);
    const QUuid second = documents.add(documentOf(u"SELECT 2"_s), u"a.xel"_s, std::nullopt);
    EXPECT_NE(first, second);

    auto taken = documents.take(second);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->title, u"a.xel"_s);
    EXPECT_EQ(taken->filePath, std::nullopt);
    EXPECT_EQ(taken->document.events.front().text, u"SELECT 2"_s);
    EXPECT_FALSE(documents.take(second));
    EXPECT_FALSE(documents.take(QUuid::createUuid()));
    auto other = documents.take(first);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->filePath, u"/tmp/first.orvektrace"_s);
}

TEST(TraceDocumentRequest, IsKeptAsItsUpperCaseIdentifierAndReadBackOnlyFromOne) {
    const QUuid id = QUuid::fromString(u"6f9619ff-8b86-d011-b42d-00cf4fc964ff"_s);
    const TraceDocumentRequest request{id};
    EXPECT_EQ(QJsonDocument(request.toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF"})"));
    EXPECT_EQ(TraceDocumentRequest::fromJson(request.toJson()), request);
    EXPECT_EQ(qHash(request), qHash(TraceDocumentRequest{id}));
    EXPECT_EQ(QSet<TraceDocumentRequest>({request, TraceDocumentRequest{id}}).size(), 1);

    const std::vector<QByteArray> refused{R"({})",
                                          R"({"ID":"6F9619FF-8B86-D011-B42D-00CF4FC964FF"})",
                                          R"({"id":42})",
                                          R"({"id":"not a uuid"})",
                                          R"({"id":"{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"})",
                                          R"(["6F9619FF-8B86-D011-B42D-00CF4FC964FF"])"};
    for (const QByteArray& json : refused) {
        const QJsonDocument parsed = QJsonDocument::fromJson(json);
        const QJsonValue value = parsed.isArray() ? QJsonValue(parsed.array()) : QJsonValue(parsed.object());
        EXPECT_FALSE(TraceDocumentRequest::fromJson(value)) << json.toStdString();
    }
    // A request kept from an earlier run finds nothing in this run's table.
    OpenDocuments documents;
    EXPECT_FALSE(documents.take(TraceDocumentRequest::fromJson(request.toJson())->id));
}

TEST(TraceDocumentLoader, LoadsAFileOrGivesTheReadOrDocumentError) {
    QTemporaryDir dir;
    const TraceDocument document = documentOf(u"SELECT * FROM dbo.Orders -- every order"_s);
    const QString good = dir.filePath(u"good.orvektrace"_s);
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(TraceFile::encode(document));
    file.close();
    auto loaded = QCoro::waitFor(TraceDocumentLoader::load(good));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->events.size(), 1u);
    EXPECT_EQ(loaded->events.front().text, document.events.front().text);

    auto missing = QCoro::waitFor(TraceDocumentLoader::load(dir.filePath(u"missing.orvektrace"_s)));
    ASSERT_FALSE(missing);
    ASSERT_TRUE(std::holds_alternative<ForeignError>(missing.error()));
    EXPECT_FALSE(userMessage(missing.error()).isEmpty());

    const QString text = dir.filePath(u"notes.orvektrace"_s);
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("SELECT 1;\n");
    notes.close();
    auto notATrace = QCoro::waitFor(TraceDocumentLoader::load(text));
    ASSERT_FALSE(notATrace);
    EXPECT_EQ(notATrace.error(), AppError(TraceFileError::notATrace()));
}

} // namespace
