#include "FormatTestText.h"
#include "SQLKit/Format/SQLFormatter.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

// Each script under fixtures/format is formatted in every style (keyword case upper, indent 4, line
// width 100) and compared with fixtures/format/expected/<script>.<style>.sql. Setting
// ORVEK_UPDATE_GOLDEN=1 rewrites the expected files instead; read every rewritten file before
// committing it.
TEST(FormatGolden, EveryScriptInEveryStyle) {
    const QDir dir(QStringLiteral(ORVEK_FIXTURES_DIR "/format"));
    const QStringList scripts = dir.entryList({u"*.sql"_s}, QDir::Files, QDir::Name);
    ASSERT_FALSE(scripts.isEmpty());
    const bool update = qEnvironmentVariableIntValue("ORVEK_UPDATE_GOLDEN") == 1;
    for (const QString& name : scripts) {
        QFile in(dir.filePath(name));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << name.toStdString();
        const QString text = QString::fromUtf8(in.readAll());
        for (SQLFormatStyle style : allSQLFormatStyles) {
            FormatOptions options;
            options.style = style;
            const auto result = SQLFormatter::format(text, options);
            const QString label = name + u" / "_s + rawValue(style);
            ASSERT_TRUE(result.has_value())
                << label.toStdString() << ": " << result.error().description().toStdString();
            const QString expectedPath =
                dir.filePath(u"expected/"_s + name.chopped(4) + u'.' + rawValue(style) + u".sql"_s);
            if (update) {
                QFile out(expectedPath);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
                out.write(result->toUtf8());
                continue;
            }
            QFile expected(expectedPath);
            ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expectedPath.toStdString();
            EXPECT_EQ(result->toStdString(), expected.readAll().toStdString()) << label.toStdString();
            // Formatting is stable: the output formats to itself.
            const auto again = SQLFormatter::format(*result, options);
            ASSERT_TRUE(again.has_value()) << label.toStdString();
            EXPECT_EQ(again->toStdString(), result->toStdString()) << label.toStdString() << " (second pass)";
        }
    }
}

// A script with select lists, joins and conditions must come out differently in every style: a
// fixture that looks alike in two styles would not show a fault in either.
TEST(FormatGolden, TheReportScriptDiffersInEveryStyle) {
    QFile in(QStringLiteral(ORVEK_FIXTURES_DIR "/format/report.sql"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(in.readAll());
    std::vector<std::pair<SQLFormatStyle, QString>> outputs;
    for (SQLFormatStyle style : allSQLFormatStyles) {
        FormatOptions options;
        options.style = style;
        const auto result = SQLFormatter::format(text, options);
        ASSERT_TRUE(result.has_value()) << rawValue(style).toStdString();
        for (const auto& [other, output] : outputs)
            EXPECT_NE(*result, output)
                << rawValue(style).toStdString() << " = " << rawValue(other).toStdString();
        outputs.emplace_back(style, *result);
    }
}
