#include "AppLogic/PlanFiles/PlanFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;

namespace {

QByteArray readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QString fixture(const char* name) {
    return QStringLiteral(ORVEK_FIXTURES_DIR "/plans/") + QString::fromUtf8(name);
}

} // namespace

TEST(PlanFiles, SuggestedNames) {
    struct Case {
        std::optional<QString> title;
        const char* expected;
    };
    const QString hundred(100, u'a');
    const Case cases[] = {
        {QStringLiteral("Orders report"), "Orders report - execution-plan.sqlplan"},
        {QStringLiteral("query.SQL"), "query - execution-plan.sqlplan"},
        {QStringLiteral("query.sql.txt"), "query.sql - execution-plan.sqlplan"},
        {QStringLiteral("a/b:c"), "a-b-c - execution-plan.sqlplan"},
        {QStringLiteral("x - execution-plan.sqlplan"), "x - execution-plan.sqlplan"},
        {std::nullopt, "execution-plan.sqlplan"},
        {QStringLiteral("  \n "), "execution-plan.sqlplan"},
        {hundred, nullptr},
    };
    for (const auto& c : cases) {
        const QString expected = c.expected ? QString::fromUtf8(c.expected)
                                            : QString(80, u'a') + QStringLiteral(" - execution-plan.sqlplan");
        EXPECT_EQ(PlanFiles::suggestedName(c.title), expected)
            << c.title.value_or(QStringLiteral("<none>")).toStdString();
    }
}

TEST(PlanFiles, RecognisesTheExtensionInAnyCase) {
    EXPECT_TRUE(PlanFiles::isPlanFile(QStringLiteral("/tmp/a.sqlplan")));
    EXPECT_TRUE(PlanFiles::isPlanFile(QStringLiteral("/tmp/A.SQLPLAN")));
    EXPECT_FALSE(PlanFiles::isPlanFile(QStringLiteral("/tmp/a.sql")));
    EXPECT_FALSE(PlanFiles::isPlanFile(QStringLiteral("/tmp/sqlplan")));
}

TEST(PlanFiles, DeclarationNamesUtf8) {
    struct Case {
        const char* xml;
        const char* written;
    };
    const Case cases[] = {
        {"<?xml version='1.0' encoding='UTF-16'?><a/>", "<?xml version='1.0' encoding='utf-8'?><a/>"},
        {"\n  <?xml version=\"1.0\" Encoding = \"utf-16\"?>\n<a/>",
         "\n  <?xml version=\"1.0\" Encoding = \"utf-8\"?>\n<a/>"},
        {"<?xml version=\"1.0\"?><a encoding=\"x\"/>", "<?xml version=\"1.0\"?><a encoding=\"x\"/>"},
        {"<a/>", "<a/>"},
        {"x<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>",
         "x<?xml version=\"1.0\" encoding=\"utf-16\"?><a/>"},
        {"<!-- c --><?xml version=\"1.0\" encoding=\"utf-16\"?>",
         "<!-- c --><?xml version=\"1.0\" encoding=\"utf-16\"?>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanFiles::utf8XML(QString::fromUtf8(c.xml)), QString::fromUtf8(c.written)) << c.xml;
}

TEST(PlanFiles, WrittenFilesReadBackByteForByte) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"actual_parallel.sqlplan", "estimated_scan.sqlplan"}) {
        auto original = PlanFiles::read(fixture(name));
        ASSERT_TRUE(original.has_value()) << name << ": " << original.error().message.toStdString();
        EXPECT_EQ(original->id, 0);
        EXPECT_EQ(original->isActual, original->xml.contains(QStringLiteral("RunTimeCountersPerThread")));

        const QString path = dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(PlanFiles::write(*original, path).has_value());
        const QByteArray bytes = readBytes(path);
        const QByteArray expected = PlanFiles::utf8XML(original->xml).toUtf8();
        EXPECT_EQ(bytes, expected) << name;
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));

        auto again = PlanFiles::read(path);
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(again->statements, original->statements);
        EXPECT_EQ(again->isActual, original->isActual);
        // A second save of what was read back gives the same bytes.
        const QString copy = dir.filePath(QStringLiteral("copy.sqlplan"));
        ASSERT_TRUE(PlanFiles::write(*again, copy).has_value());
        EXPECT_EQ(readBytes(copy), bytes);
    }
    EXPECT_TRUE(PlanFiles::read(fixture("actual_parallel.sqlplan"))->isActual);
    EXPECT_FALSE(PlanFiles::read(fixture("estimated_scan.sqlplan"))->isActual);
}

TEST(PlanFiles, Utf16FilesAreDecoded) {
    QTemporaryDir dir;
    const QString xml = QString::fromUtf8(readBytes(fixture("estimated_scan.sqlplan")));
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2);
    const QString path = dir.filePath(QStringLiteral("wide.sqlplan"));
    writeBytes(path, utf16);
    const auto document = PlanFiles::read(path);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(document->xml, xml);
}

TEST(PlanFiles, Failures) {
    QTemporaryDir dir;
    EXPECT_FALSE(PlanFiles::read(dir.filePath(QStringLiteral("missing.sqlplan"))).has_value());
    EXPECT_FALSE(PlanFiles::read(fixture("wrong_root.xml")).has_value());
    EXPECT_FALSE(PlanFiles::read(fixture("truncated.sqlplan")).has_value());
    const QString odd = dir.filePath(QStringLiteral("odd.sqlplan"));
    writeBytes(odd, QByteArray("\xFF\xFE\x41", 3));
    EXPECT_FALSE(PlanFiles::read(odd).has_value());

    // A failed write leaves the target as it was.
    const QString target = dir.filePath(QStringLiteral("keep.sqlplan"));
    writeBytes(target, "old");
    PlanDocument document;
    document.xml = QStringLiteral("<a/>");
    EXPECT_FALSE(
        PlanFiles::write(document, dir.filePath(QStringLiteral("no/such/dir/x.sqlplan"))).has_value());
    EXPECT_EQ(readBytes(target), QByteArray("old"));
}

TEST(PlanFiles, Utf16WithoutAByteOrderMarkIsDecoded) {
    // Told by "<?" as UTF-16 code units: 3C 00 3F 00 (little-endian) or 00 3C 00 3F (big-endian).
    QTemporaryDir dir;
    const QString xml = QString::fromUtf8(readBytes(fixture("cursor.sqlplan")));
    ASSERT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-16\"?>")));
    for (const bool little : {true, false}) {
        QByteArray bytes;
        for (const QChar c : xml) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
            bytes.append(little ? low : high);
            bytes.append(little ? high : low);
        }
        ASSERT_EQ(bytes.left(4), little ? QByteArray("<\0?\0", 4) : QByteArray("\0<\0?", 4));
        const QString path =
            dir.filePath(little ? QStringLiteral("le.sqlplan") : QStringLiteral("be.sqlplan"));
        writeBytes(path, bytes);
        const auto document = PlanFiles::read(path);
        ASSERT_TRUE(document.has_value()) << document.error().message.toStdString();
        EXPECT_EQ(document->xml, xml);
        ASSERT_EQ(document->statements.size(), 2u);
        EXPECT_EQ(document->statements[0].text,
                  QStringLiteral("DECLARE c CURSOR FOR SELECT Name FROM dbo.Customers"));
    }
}

TEST(PlanFiles, EmptyFileSaysSo) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.sqlplan"));
    writeBytes(path, QByteArray());
    const auto document = PlanFiles::read(path);
    ASSERT_FALSE(document.has_value());
    EXPECT_EQ(document.error().message,
              QStringLiteral("Couldn't open \"empty.sqlplan\": the file is empty."));
}
