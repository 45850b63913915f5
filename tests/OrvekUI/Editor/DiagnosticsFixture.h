#pragma once
// Editors with every delay at zero, and small makers of problems.
#include "EditorFixture.h"

#include "OrvekUI/Editor/DiagnosticsStrip.h"
#include "OrvekUI/Editor/ProblemCounterView.h"

#include <QSignalSpy>

namespace orvek {

inline SQLDiagnostic problem(qsizetype start, qsizetype end,
                             SQLDiagnostic::Severity severity = SQLDiagnostic::Severity::error,
                             const char* message = "problem") {
    SQLDiagnostic d;
    d.range = {start, end};
    d.severity = severity;
    d.message = QString::fromUtf8(message);
    return d;
}

class DiagnosticsTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        editor->setDelays(EditorDelays{0, 0, 0, 0, 0, 60'000});
        editor->setLocalDiagnosticsEnabled(false);
    }

    // Waits until the background work settles: a predicate, checked between event-loop rounds.
    template <typename F>
    bool waitFor(F done) {
        for (int i = 0; i < 400 && !done(); ++i)
            settle(1);
        return done();
    }

    std::vector<SQLDiagnostic> of(SQLDiagnostic::Source source) {
        return editor->problems().state().list(source);
    }

    using S = SQLDiagnostic::Source;
    using V = SQLDiagnostic::Severity;
};

} // namespace orvek
