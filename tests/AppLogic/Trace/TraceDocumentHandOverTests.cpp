#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Trace/TraceDocumentLoader.h"
#include "AppLogic/Trace/TraceDocumentRequest.h"
#include "AppLogic/Trace/TraceViewModel.h"

#include "Persistence/Lzfse.h"
#include "TextKit/TimeSource.h"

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

TraceDocument documentOfEvents(int count) {
    TraceDocument document = documentOf(u"SELECT 1"_s);
    document.events.clear();
    for (int i = 1; i <= count; ++i) {
        TraceEvent event;
        event.id = i;
        event.kind = EventKind::sql_batch_completed;
        event.databaseName = u"Shop"_s;
        document.events.push_back(event);
    }
    document.header.eventCount = count;
    return document;
}

QString writeDocument(const QTemporaryDir& dir, const QString& name, const TraceDocument& document) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(TraceFile::encode(document));
    return path;
}

TEST(TraceDocumentLoader, OpensUpToTheEventBoundAndRefusesATextOverItsBound) {
    QTemporaryDir dir;
    const QString path = writeDocument(dir, u"five.orvektrace"_s, documentOfEvents(5));
    ASSERT_FALSE(path.isEmpty());
    struct Case {
        qint64 maxEvents;
        std::size_t shown;
        bool truncated;
    };
    for (const Case& c : {Case{3, 3, true}, Case{5, 5, false}, Case{100, 5, false}}) {
        auto loaded =
            QCoro::waitFor(TraceDocumentLoader::load(path, {TraceFile::defaultMaxPlainBytes, c.maxEvents}));
        ASSERT_TRUE(loaded) << c.maxEvents;
        EXPECT_EQ(loaded->events.size(), c.shown) << c.maxEvents;
        EXPECT_EQ(loaded->truncated, c.truncated) << c.maxEvents;
        EXPECT_EQ(loaded->header.eventCount, 5) << c.maxEvents;
    }
    // The decoded size is known from the stream before it is decoded, and the refusal names it.
    const qint64 plain = Lzfse::decode(TraceFile::encode(documentOfEvents(5)))->size();
    auto refused = QCoro::waitFor(TraceDocumentLoader::load(path, {plain - 1, 100}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(userMessage(refused.error()),
              u"This trace is too large to open. It holds "_s + QString::number(plain) +
                  u" bytes of events; traces of up to "_s + QString::number(plain - 1) +
                  u" bytes open on this computer."_s);
    EXPECT_TRUE(QCoro::waitFor(TraceDocumentLoader::load(path, {plain, 100})));

    // This computer's bounds: never past the format's own limit or the highest row limit.
    const TraceDocumentBounds here = TraceDocumentBounds::forThisComputer();
    EXPECT_LE(here.maxPlainBytes, TraceFile::defaultMaxPlainBytes);
    EXPECT_GE(here.maxEvents, 1000);
    EXPECT_LE(here.maxEvents, TraceDocumentBounds::mostEvents);
}

TEST(TraceDocumentLoader, PreparesTheWindowsStoreAndSaysHowManyEventsAreShown) {
    QTemporaryDir dir;
    const QString path = writeDocument(dir, u"five.orvektrace"_s, documentOfEvents(5));
    auto prepared =
        QCoro::waitFor(TraceDocumentLoader::loadForWindow(path, {TraceFile::defaultMaxPlainBytes, 3}, 1000));
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(prepared->store);
    EXPECT_TRUE(prepared->document.events.empty());
    EXPECT_EQ(prepared->store->count(), 3);
    EXPECT_EQ(prepared->store->capacity(), 1000);
    EXPECT_EQ(prepared->store->event(3)->databaseName->constData(),
              prepared->store->event(1)->databaseName->constData());
    TraceViewModel model(AppEnvironment{.time = TimeSource::live()}, prepared->document,
                         std::move(*prepared->store), u"five"_s, path);
    EXPECT_EQ(model.store().visibleCount(), 3);
    EXPECT_TRUE(model.statusItems().contains(u"This trace holds 5 events; the first 3 are shown."_s));

    auto whole =
        QCoro::waitFor(TraceDocumentLoader::loadForWindow(path, {TraceFile::defaultMaxPlainBytes, 5}, 1000));
    ASSERT_TRUE(whole);
    TraceViewModel wholeModel(AppEnvironment{.time = TimeSource::live()}, whole->document,
                              std::move(*whole->store), u"five"_s, path);
    EXPECT_EQ(wholeModel.store().count(), 5);
    for (const QString& item : wholeModel.statusItems())
        EXPECT_FALSE(item.contains(u"shown."_s)) << item.toStdString();
}

} // namespace
