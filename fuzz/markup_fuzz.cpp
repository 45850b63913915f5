// Feeds arbitrary UTF-16 to the XML and JSON lexers, their line cache under random edits, and the
// markup checks and pretty printers. Checks that tokens are ordered, non-empty and inside the text
// from every start state, that lexing line by line ends in the state of a whole-text lex, that after
// each edit the cache equals a fresh build and the reported range covers the edit, and that the
// checks and printers agree with each other (pretty JSON is valid and printing it again changes
// nothing).
#include "SQLKit/Markup/MarkupFormat.h"
#include "SQLKit/Markup/MarkupLexer.h"
#include "SQLKit/Markup/MarkupLineCache.h"

#include "FuzzReader.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) fuzz::stop("markup_fuzz", what);
}

// Units that matter to markup or break naive code (surrogate halves, NBSP, line separators, BOM).
constexpr char16_t special[] = {0x00A0, 0xD83D, 0xDE00, 0xD800, 0xDFFF, 0x2028, 0x2029, 0x0085,
                                0xFEFF, 0xFFFE, 0x00E9, 0x0301, u'<',   u'>',   u'"',   u'&'};

// Units up to maxUnits, or up to a separator (0xFF 0xFF 0x00).
QString readText(fuzz::Reader& in, size_t maxUnits) {
    QString s;
    while (!in.atEnd() && size_t(s.size()) < maxUnits) {
        const char16_t u = in.unit();
        if (u == 0xFFFF && !in.atEnd() && in.data[in.pos] == 0) break; // a separator, 0xFF 0xFF 0x00
        s.append(QChar(u));
    }
    return s;
}

const MarkupState allStates[] = {MarkupState::normal(),        MarkupState::xmlComment(),
                                 MarkupState::xmlCData(),      MarkupState::xmlDeclaration(),
                                 MarkupState::xmlTag(),        MarkupState::xmlValue(u'"'),
                                 MarkupState::xmlValue(u'\''), MarkupState::jsonString()};

void checkTokens(const std::vector<MarkupToken>& tokens, qint64 length) {
    qint64 previousEnd = 0;
    for (const auto& t : tokens) {
        check(t.range.start >= previousEnd, "tokens overlap or go backwards");
        check(t.range.end > t.range.start, "empty token");
        check(t.range.end <= length, "token past the end");
        previousEnd = t.range.end;
    }
}

void checkLexers(const QString& text) {
    for (MarkupLanguage language : {MarkupLanguage::xml, MarkupLanguage::json}) {
        for (MarkupState from : allStates) {
            const auto result = MarkupLexer::lex(text, language, from);
            checkTokens(result.tokens, text.size());
            if (text.isEmpty()) check(result.end == from, "an empty text changed the state");
            if (language == MarkupLanguage::json && !text.isEmpty())
                check(result.end == MarkupState::normal() || result.end == MarkupState::jsonString(),
                      "JSON ended in an XML state");
        }
        // Line by line ends where the whole text ends.
        const MarkupLineCache cache(text, language);
        check(cache.lineStarts().size() == cache.endStates().size(), "cache lists differ in length");
        check(cache.endStates().back() == MarkupLexer::lex(text, language, MarkupState::normal()).end,
              "line-by-line end state differs from the whole text");
        checkTokens(cache.tokens({0, text.size()}, text), text.size());
    }
}

void checkEdits(QString text, fuzz::Reader& in) {
    for (MarkupLanguage language : {MarkupLanguage::xml, MarkupLanguage::json}) {
        QString current = text;
        MarkupLineCache cache(current, language);
        for (int step = 0; step < 8 && !in.atEnd(); ++step) {
            const qsizetype at = current.isEmpty() ? 0 : qsizetype(in.byte()) * 7 % (current.size() + 1);
            const qsizetype removed = std::min<qsizetype>(in.byte() % 9, current.size() - at);
            const QString inserted = readText(in, in.byte() % 12);
            current.replace(at, removed, inserted);
            const TextRange changed =
                cache.update(current, {at, at + inserted.size()}, inserted.size() - removed);
            check(cache == MarkupLineCache(current, language), "updated cache differs from a fresh build");
            check(changed.start <= at && changed.end >= at + inserted.size(),
                  "changed range misses the edit");
            check(changed.end <= current.size(), "changed range past the end");
            check(changed.start == 0 || current[changed.start - 1] == u'\n', "changed range starts mid-line");
        }
    }
}

void checkIssue(const std::optional<MarkupIssue>& issue, const QString& text) {
    if (!issue) return;
    check(issue->line >= 1 && issue->column >= 1, "issue position below 1");
    check(issue->line <= text.count(u'\n') + 2, "issue line past the text");
    check(!issue->message.isEmpty(), "issue without a message");
}

void checkFormats(const QString& text) {
    const auto json = MarkupFormat::validateJSON(text);
    checkIssue(json, text);
    const auto prettyJson = MarkupFormat::prettyJSON(text);
    check(prettyJson.has_value() == !json.has_value(), "JSON check and printer disagree");
    if (prettyJson) {
        check(!MarkupFormat::validateJSON(*prettyJson), "pretty JSON is not valid");
        const auto again = MarkupFormat::prettyJSON(*prettyJson);
        check(again && *again == *prettyJson, "pretty JSON is not stable");
    } else {
        check(prettyJson.error() == *json, "JSON printer reports another issue");
    }

    const auto xml = MarkupFormat::validateXML(text);
    checkIssue(xml, text);
    const auto prettyXml = MarkupFormat::prettyXML(text);
    check(prettyXml.has_value() == !xml.has_value(), "XML check and printer disagree");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz::Reader in{data, size, special};
    const QString text = readText(in, 4096);
    checkLexers(text);
    checkFormats(text);
    checkEdits(text, in);
    return 0;
}
