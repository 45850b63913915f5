// Feeds arbitrary UTF-16 to the analysis context and every built-in rule, with and without a small
// catalog. Checks that the context's views agree with the text (code tokens, batches, units and
// masked text in order and inside it), that every lookup outside the code answers false or none,
// and that every finding and every fix edit lies inside the text.
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/OrvekRules.h"
#include "SQLKit/Analysis/SSDTRules.h"

#include "FuzzReader.h"

#include <QString>
#include <cstdint>
#include <vector>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) fuzz::stop("analysis_fuzz", what);
}

// Units that break naive code (surrogate halves, combining marks, line separators, long s).
constexpr char16_t special[] = {0x00A0, 0x017F, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x2028, 0x2029,
                                0x0085, 0x00DF, 0xFEFF, 0xFFFF, 0x0131, 0x212A, 0x00E9, 0x0301};

bool inside(const TextRange& r, qsizetype size) {
    return r.start >= 0 && r.start <= r.end && r.end <= size;
}

SchemaSnapshot catalog() {
    SchemaSnapshot s;
    s.defaultSchema = QStringLiteral("dbo");
    SchemaObject t{QStringLiteral("dbo"), QStringLiteral("t"), SchemaObjectKind::table, {}};
    t.columns = {{QStringLiteral("a"), QStringLiteral("nvarchar(20)")},
                 {QStringLiteral("b"), QStringLiteral("int")},
                 {QStringLiteral("c"), QStringLiteral("date")}};
    s.objects.push_back(t);
    s.objects.push_back({QStringLiteral("Order"), QStringLiteral("u"), SchemaObjectKind::view, {}});
    return s;
}

std::vector<BuiltInRule> rules() {
    std::vector<BuiltInRule> out = SSDTRules::all();
    for (const BuiltInRule& r : OrvekRules::all())
        out.push_back(r);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const std::vector<BuiltInRule> all = rules();
    const bool withCatalog = size > 0 && (data[0] & 1);
    fuzz::Reader in{data, size, special};
    QString text;
    while (!in.atEnd())
        text.append(QChar(in.unit()));
    const qsizetype n = text.size();

    const AnalysisContext c(text, withCatalog ? std::optional(catalog()) : std::nullopt);
    const qsizetype count = c.count();
    check(c.up().size() == c.code().size() && c.depth().size() == c.code().size() &&
              c.partner().size() == c.code().size(),
          "per-token views differ in length");
    for (qsizetype k = 0; k < count; ++k) {
        check(inside(c.rangeAt(k), n), "a code token outside the text");
        const qsizetype p = c.partnerAt(k);
        check(p == -1 || (p >= 0 && p < count && c.partnerAt(p) == k), "an unpaired partner");
        check(c.depthAt(k) >= 0, "a negative depth");
    }
    check(c.batches().size() == c.batchCode().size() && c.batchCode().size() == c.batchTokenSpans().size(),
          "batch views differ in length");
    qsizetype codeEnd = 0;
    for (const TokenSpan& b : c.batchCode()) {
        check(b.start >= codeEnd && b.start <= b.end && b.end <= count, "a batch code range out of order");
        codeEnd = b.end;
    }
    qsizetype unitEnd = 0;
    for (const AnalysisUnit& u : c.units()) {
        check(u.code.start >= unitEnd && u.code.start < u.code.end && u.code.end <= count,
              "a unit out of order or empty");
        check(u.batch >= 0 && u.batch < qsizetype(c.batchCode().size()), "a unit's batch outside the list");
        const TokenSpan b = c.batchCode()[size_t(u.batch)];
        check(u.code.start >= b.start && u.code.end <= b.end, "a unit outside its batch");
        check(c.unitOfCode(u.code.start) == u, "a unit not found by its first token");
        unitEnd = u.code.end;
    }
    for (const Statement& s : c.statements())
        check(inside(s.range, n), "a statement outside the text");
    check(c.masked().size() == n, "the masked text changed length");
    check(c.clause().size() == c.code().size(), "clauses differ in length");
    check(c.cteNames().size() == c.batches().size(), "CTE names differ in length");
    check(c.lineStarts().front() == 0, "the first line does not start at 0");
    check(c.line(-1) == 0 && c.line(n + 5) == qsizetype(c.lineStarts().size()) - 1, "lines of far offsets");

    // Lookups outside the code answer false or none.
    for (qsizetype k : {qsizetype(-3), qsizetype(-1), count, count + 4}) {
        check(!c.isWord(k, u"SELECT") && !c.isPunct(k, u"(") && !c.isNamePart(k), "a word outside the code");
        check(!c.dottedName(k) && !c.enclosingOpen(k) && !c.typePosition(k) && !c.unitOfCode(k),
              "a lookup outside the code");
        check(!c.isColumnList(k) && !c.isFetchFrom(k), "a test outside the code");
        check(inside(c.span(k, k), n), "a span outside the text");
    }
    for (qsizetype k = 0; k < count; ++k) {
        if (const auto name = c.dottedName(k)) {
            check(inside(name->range, n) && name->end > k && name->end <= count,
                  "a dotted name outside the text");
        }
        (void)c.typePosition(k);
        if (const auto u = c.unitOfCode(k)) {
            for (bool left : {true, false})
                if (const auto side = c.operand(k, left, *u))
                    check(side->first >= u->code.start && side->last < u->code.end &&
                              side->first <= side->last,
                          "an operand outside its unit");
        }
    }
    check(c.columnRefs({-5, count + 5}).size() <= size_t(count), "too many column references");
    (void)c.slice({-4, n + 9});

    for (const BuiltInRule& rule : all) {
        for (const AnalysisFinding& f : rule.check(c)) {
            check(f.ruleID == rule.id(), "a finding without its rule id");
            check(inside(f.range, n), "a finding outside the text");
            check(!f.message.isEmpty(), "a finding without a message");
            if (!f.fix) continue;
            check(!f.fix->title.isEmpty(), "a fix without a title");
            for (const AnalysisEdit& e : f.fix->edits)
                check(inside(e.range, n), "a fix edit outside the text");
            for (size_t a = 0; a < f.fix->edits.size(); ++a)
                for (size_t b = a + 1; b < f.fix->edits.size(); ++b)
                    check(f.fix->edits[a].range.end <= f.fix->edits[b].range.start ||
                              f.fix->edits[b].range.end <= f.fix->edits[a].range.start,
                          "overlapping fix edits");
            if (const auto moved = f.fix->shifted({0, 1}, 1))
                check(moved->edits.size() == f.fix->edits.size(), "a shifted fix lost edits");
        }
    }
    return 0;
}
