/*
 * Implements the rule interface as plain data plus a function pointer, so built-in rules differ in
 * their values and not in their classes. The accessors return the stored facts, and check hands
 * the context to the function. Apart from the schema flag, no setter changes a rule after
 * construction.
 */
#pragma once
#include "SQLKit/Analysis/AnalysisRule.h"

#include <QString>
#include <vector>

namespace orvek {

// A built-in analysis rule: its fixed facts and its detection function over a context. Copies
// share the detection function.
struct BuiltInRule final : AnalysisRule {
    using Detect = std::vector<AnalysisFinding> (*)(const AnalysisContext&);

    BuiltInRule(QString id, QString title, AnalysisCategory category, AnalysisSeverity defaultSeverity,
                QString explanation, QString source, bool needsSchema, Detect detect)
        : m_id(std::move(id))
        , m_title(std::move(title))
        , m_category(category)
        , m_defaultSeverity(defaultSeverity)
        , m_explanation(std::move(explanation))
        , m_source(std::move(source))
        , m_needsSchema(needsSchema)
        , m_detect(detect) {}

    QString id() const override { return m_id; }
    QString title() const override { return m_title; }
    AnalysisCategory category() const override { return m_category; }
    using AnalysisRule::defaultSeverity;
    // This override would hide the base overload that takes hasSchema; the using declaration above
    // keeps it callable on a BuiltInRule.
    AnalysisSeverity defaultSeverity() const override { return m_defaultSeverity; }
    QString explanation() const override { return m_explanation; }
    QString source() const override { return m_source; }
    bool needsSchema() const override { return m_needsSchema; }
    // Also changes the base overload's answer: with the flag set and no schema, the severity
    // becomes off. Set it before the rule is shared between threads.
    void setNeedsSchema(bool needs) { m_needsSchema = needs; }
    Detect detect() const { return m_detect; }
    // The detection's findings in its order, each carrying this rule's id.
    std::vector<AnalysisFinding> check(const AnalysisContext& context) const override;

    // Detection functions are compared by address, not by behaviour.
    bool operator==(const BuiltInRule& o) const {
        return m_id == o.m_id && m_title == o.m_title && m_category == o.m_category &&
               m_defaultSeverity == o.m_defaultSeverity && m_explanation == o.m_explanation &&
               m_source == o.m_source && m_needsSchema == o.m_needsSchema && m_detect == o.m_detect;
    }

private:
    QString m_id;
    QString m_title;
    AnalysisCategory m_category;
    AnalysisSeverity m_defaultSeverity;
    QString m_explanation;
    QString m_source;
    bool m_needsSchema;
    // A plain pointer, so the function can carry no captured state.
    Detect m_detect;
};

} // namespace orvek
