#include "StudioUI/Editor/EditorMarks.h"

#include "OrvekUI/Editor/SQLEditorController.h"

#include <QObject>

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace orvek::EditorMarks {

namespace {

class Store : public QObject {
public:
    explicit Store(QObject* parent)
        : QObject(parent) {
        setObjectName(name());
    }
    static QString name() { return u"orvek.editorMarks"_s; }

    std::map<SQLDiagnostic::Source, std::vector<SQLDiagnostic>> diagnostics;
    std::vector<StatementTiming> timings;
    bool localEnabled = true;
};

const Store* find(const SQLEditorController& controller) {
    return controller.findChild<const Store*>(Store::name(), Qt::FindDirectChildrenOnly);
}

Store& store(SQLEditorController& controller) {
    if (auto* found = controller.findChild<Store*>(Store::name(), Qt::FindDirectChildrenOnly)) return *found;
    return *new Store(&controller);
}

} // namespace

void setDiagnostics(SQLEditorController& controller, std::vector<SQLDiagnostic> diagnostics,
                    SQLDiagnostic::Source source) {
    for (auto& d : diagnostics)
        d.source = source;
    store(controller).diagnostics[source] = std::move(diagnostics);
}

std::vector<SQLDiagnostic> diagnostics(const SQLEditorController& controller, SQLDiagnostic::Source source) {
    const Store* s = find(controller);
    if (!s) return {};
    const auto it = s->diagnostics.find(source);
    return it == s->diagnostics.end() ? std::vector<SQLDiagnostic>{} : it->second;
}

void setStatementTimings(SQLEditorController& controller, std::vector<StatementTiming> timings) {
    store(controller).timings = std::move(timings);
}

std::vector<StatementTiming> statementTimings(const SQLEditorController& controller) {
    const Store* s = find(controller);
    return s ? s->timings : std::vector<StatementTiming>{};
}

void setLocalDiagnosticsEnabled(SQLEditorController& controller, bool on) {
    Store& s = store(controller);
    if (s.localEnabled == on) return;
    s.localEnabled = on;
    if (!on) s.diagnostics[SQLDiagnostic::Source::local].clear();
}

bool localDiagnosticsEnabled(const SQLEditorController& controller) {
    const Store* s = find(controller);
    return !s || s->localEnabled;
}

} // namespace orvek::EditorMarks
