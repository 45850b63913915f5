/*
 * Pins the text a report exports as Markdown and HTML, and the rules beneath it: order, counts,
 * dates and escaping. One sample report, built to hit the awkward cases of both formats, is
 * compared with each complete output, so any change to wording or spacing shows up here. Smaller
 * tests cover the empty report, the sorting within a section and the lookup of raw values.
 */
#include "AppLogic/ServerAnalysis/ServerReport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Every finding gets the same category, so the ids made here differ only by title.
ServerFinding finding(FindingSection section, FindingSeverity severity, const QString& title) {
    return ServerFinding(section, FindingCategory::planWarning, severity, title, u"w"_s, QString(), {});
}

// Holds what each format has to treat specially: markup characters in the server name, quotes, a
// line break inside the evidence, blank lines around a script, a script with backticks, and a
// finding without an explanation or evidence.
ServerReport sample() {
    ServerReport r;
    r.server = u"Prod & <Test>"_s;
    // The 59 seconds show that the time is cut to 14:05 and not rounded up to 14:06.
    r.generatedAt = QDateTime(QDate(2025, 3, 7), QTime(14, 5, 59)); // local time
    r.findings = {
        ServerFinding(FindingSection::configuration, FindingCategory::costThreshold, FindingSeverity::medium,
                      u"Cost threshold for parallelism is the default 5"_s, u"It's \"5\"."_s,
                      u"Small queries go parallel."_s,
                      {u"cost threshold for parallelism = 5"_s, u"line\nbreak"_s},
                      u"\n\n-- header\nEXEC x;\n\nRECONFIGURE;\n\n"_s, u"master"_s),
        ServerFinding(FindingSection::configuration, FindingCategory::tempdbFiles, FindingSeverity::pass,
                      u"TempDB has 8 data files"_s, u"Fine."_s, QString(), {}, u"SELECT '```';"_s),
    };
    r.notes = {u"Backups skipped: needs VIEW SERVER STATE"_s};
    return r;
}

TEST(ServerReport, MarkdownGolden) {
    // Severities without findings still get a row with 0. The line break in the evidence becomes a
    // space, which keeps the list item on one line, and the script loses its outer blank lines but
    // keeps the inner one. The second script contains three backticks, which would end a backtick
    // fence early, so its fence is made of tildes. Empty parts leave out their heading.
    const QString expected =
        u"# Server analysis: Prod & <Test>\n\nGenerated 2025-03-07 14:05 by Orvek Riva Dovero. Fix scripts "
        u"are for review; nothing was changed on the server.\n\n"
        "| Severity | Count |\n|---|---|\n| High | 0 |\n| Medium | 1 |\n| Low | 0 |\n| Pass | 1 |\n"
        "\n## Plan cache\n\nNothing to report.\n"
        "\n## Configuration\n"
        "\n### [Medium] Cost threshold for parallelism is the default 5\n\n**What:** It's \"5\".\n"
        "\n**Why it matters:** Small queries go parallel.\n"
        "\n**Evidence:**\n\n- cost threshold for parallelism = 5\n- line break\n"
        "\n**Fix (review before running):**\n\n```sql\n-- header\nEXEC x;\n\nRECONFIGURE;\n```\n"
        "\n### [Pass] TempDB has 8 data files\n\n**What:** Fine.\n"
        "\n**Fix (review before running):**\n\n~~~~sql\nSELECT '```';\n~~~~\n"
        "\n## Notes\n\n- Backups skipped: needs VIEW SERVER STATE\n"_s;
    EXPECT_EQ(sample().markdown(), expected);
}

TEST(ServerReport, HtmlGolden) {
    // Here the server name and quotes are escaped, and the line break in the evidence stays, since
    // HTML shows it as a space anyway. Adjacent literals are joined into one before the suffix
    // applies, so pieces without the u prefix are UTF-16 too.
    const QString expected =
        u"<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Server analysis: Prod "
        u"&amp; &lt;Test&gt;</title>\n<style>\n"
        "body{font:14px -apple-system,system-ui,sans-serif;max-width:960px;margin:2em auto;padding:0 "
        "1em;color:#1d1d1f}\n"
        "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:4px 10px;text-align:left}\n"
        ".card{border:1px solid #ddd;border-radius:8px;padding:12px 16px;margin:12px 0}\n"
        ".sev{font-weight:600;border-radius:4px;padding:1px 6px;margin-right:6px}\n"
        ".high{background:#fde2e1;color:#a40e0e}.medium{background:#fff1d6;color:#8a5300}.low{background:#"
        "e6f0ff;color:#0b4fa8}.pass{background:#e3f6e8;color:#13652d}\n"
        "pre{background:#f5f5f7;padding:8px;overflow-x:auto}\n"
        "</style></head><body>\n<h1>Server analysis: Prod &amp; &lt;Test&gt;</h1>\n<p>Generated 2025-03-07 "
        "14:05 by Orvek Riva Dovero. Fix scripts are for review; nothing was changed on the server.</p>\n"
        "<table><tr><th>Severity</th><th>Count</th></tr>\n"
        "<tr><td>High</td><td>0</td></tr>\n<tr><td>Medium</td><td>1</td></tr>\n<tr><td>Low</td><td>0</td></"
        "tr>\n<tr><td>Pass</td><td>1</td></tr>\n</table>\n"
        "<h2>Plan cache</h2>\n<p>Nothing to report.</p>\n"
        "<h2>Configuration</h2>\n"
        "<div class=\"card\"><h3><span class=\"sev medium\">Medium</span>Cost threshold for parallelism is "
        "the default 5</h3>\n"
        "<p><b>What:</b> It&#39;s &quot;5&quot;.</p>\n<p><b>Why it matters:</b> Small queries go "
        "parallel.</p>\n"
        "<ul><li>cost threshold for parallelism = 5</li><li>line\nbreak</li></ul>\n"
        "<p><b>Fix (review before running):</b></p><pre><code>-- header\nEXEC "
        "x;\n\nRECONFIGURE;</code></pre>\n</div>\n"
        "<div class=\"card\"><h3><span class=\"sev pass\">Pass</span>TempDB has 8 data "
        "files</h3>\n<p><b>What:</b> Fine.</p>\n"
        "<p><b>Fix (review before running):</b></p><pre><code>SELECT &#39;```&#39;;</code></pre>\n</div>\n"
        "<h2>Notes</h2><ul><li>Backups skipped: needs VIEW SERVER STATE</li></ul>\n</body></html>\n"_s;
    EXPECT_EQ(sample().html(), expected);
}

TEST(ServerReport, CountsOrderAndEmptyReport) {
    ServerReport r;
    r.generatedAt = QDateTime(QDate(2025, 1, 2), QTime(23, 59));
    const auto empty = r.markdown();
    // An empty section keeps its heading and says so, while the notes section disappears
    // altogether when there are no notes.
    EXPECT_TRUE(
        empty.contains(u"## Plan cache\n\nNothing to report.\n\n## Configuration\n\nNothing to report.\n"_s));
    EXPECT_FALSE(empty.contains(u"Notes"_s));
    EXPECT_TRUE(r.html().contains(u"<h2>Configuration</h2>\n<p>Nothing to report.</p>\n</body>"_s));
    EXPECT_EQ(r.dateText(), u"2025-01-02 23:59"_s);

    // Severities are mixed on purpose, with one finding from the other section in the middle.
    r.findings = {finding(FindingSection::planCache, FindingSeverity::low, u"A"_s),
                  finding(FindingSection::planCache, FindingSeverity::high, u"B"_s),
                  finding(FindingSection::configuration, FindingSeverity::pass, u"X"_s),
                  finding(FindingSection::planCache, FindingSeverity::low, u"C"_s),
                  finding(FindingSection::planCache, FindingSeverity::pass, u"D"_s),
                  finding(FindingSection::planCache, FindingSeverity::high, u"E"_s)};
    QStringList titles;
    for (const auto& f : r.findingsIn(FindingSection::planCache))
        titles << f.title;
    // X is filtered out and the rest go from high to pass. Findings of equal severity keep their
    // given order: B before E, A before C.
    EXPECT_EQ(titles, (QStringList{u"B"_s, u"E"_s, u"A"_s, u"C"_s, u"D"_s}));
    // Counts cover both sections: the two passes are X and D. A lookup of a missing key would also
    // give 0 for medium, so the size of 4 is what proves that each severity has an entry.
    const auto counts = r.counts();
    EXPECT_EQ(counts.value(FindingSeverity::high), 2);
    EXPECT_EQ(counts.value(FindingSeverity::medium), 0);
    EXPECT_EQ(counts.value(FindingSeverity::pass), 2);
    EXPECT_EQ(counts.size(), 4);
    // Sorting worked on a copy, as A is still first in the report. The id joins the raw category
    // name and the title.
    EXPECT_EQ(r.findings[0].id, u"planWarning|A"_s);
}

TEST(ServerReport, EscapingWalksUserPerceivedCharacters) {
    // Text that already looks escaped is escaped again, so a reader sees exactly what was in the
    // original string.
    EXPECT_EQ(ServerReport::escape(u"a&amp;<b>\"c\"'d'"_s), u"a&amp;amp;&lt;b&gt;&quot;c&quot;&#39;d&#39;"_s);
    // An ampersand carrying a combining mark is another character: copied as it is.
    EXPECT_EQ(ServerReport::escape(u"&\u0301 é\n"_s), u"&\u0301 é\n"_s);
    // Raw names have to match exactly, case included, and an unknown name or number gives no value
    // instead of a default.
    EXPECT_EQ(FindingCategories::fromRawValue(u"checkDB"_s), FindingCategory::checkDB);
    EXPECT_EQ(FindingCategories::fromRawValue(u"CheckDB"_s), std::nullopt);
    EXPECT_EQ(FindingSeverities::fromRawValue(4), std::nullopt);
}

} // namespace
} // namespace orvek
