#pragma once
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/BuiltInRule.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace orvek::test {

// The text with the fix's edits applied (last edit first, so earlier offsets stay valid).
inline QString applied(QString text, const AnalysisFix& fix) {
    std::vector<AnalysisEdit> edits = fix.edits;
    std::sort(edits.begin(), edits.end(),
              [](const AnalysisEdit& a, const AnalysisEdit& b) { return a.range.start > b.range.start; });
    for (const AnalysisEdit& e : edits)
        text.replace(e.range.start, e.range.length(), e.replacement);
    return text;
}

inline std::vector<AnalysisFinding> run(const BuiltInRule& rule, const QString& text,
                                        std::optional<SchemaSnapshot> schema = std::nullopt) {
    const AnalysisContext context(text, std::move(schema));
    return rule.check(context);
}

// One expected finding: the marked text, the message, and the text after its fix (empty: none).
struct Expected {
    const char* marked;
    const char* message;
    const char* fixed = nullptr;
};

inline std::string str(const QString& s) {
    return s.toStdString();
}

// A rule's case: a script and the findings expected on it, in order.
struct RuleCase {
    const char* text;
    std::vector<Expected> findings;
};

// Checks each case's findings: their number, marked text, message, rule id and fixed text.
inline void expectCases(const BuiltInRule& rule, const std::vector<RuleCase>& cases,
                        const std::optional<SchemaSnapshot>& schema = std::nullopt) {
    for (const RuleCase& k : cases) {
        const QString text = QString::fromUtf8(k.text);
        const auto found = run(rule, text, schema);
        ASSERT_EQ(found.size(), k.findings.size()) << k.text;
        for (size_t n = 0; n < found.size(); ++n) {
            const AnalysisFinding& f = found[n];
            const Expected& e = k.findings[n];
            EXPECT_EQ(f.ruleID, rule.id()) << k.text;
            EXPECT_EQ(str(text.mid(f.range.start, f.range.length())), e.marked) << k.text;
            EXPECT_EQ(str(f.message), e.message) << k.text;
            if (e.fixed) {
                ASSERT_TRUE(f.fix.has_value()) << k.text;
                EXPECT_EQ(str(applied(text, *f.fix)), e.fixed) << k.text;
            } else {
                EXPECT_FALSE(f.fix.has_value()) << k.text;
            }
        }
    }
}

} // namespace orvek::test
