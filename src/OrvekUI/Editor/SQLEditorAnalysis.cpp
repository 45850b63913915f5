// The code analysis's side of the editor: the findings a rule command applies to, and the question
// the assists ask about the text.
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"

namespace orvek {

std::vector<SQLDiagnostic> SQLEditorControllerPrivate::analysisFindingsAt(qsizetype at) const {
    return CodeAnalyzer::findingsInScope(text(), at, diagnostics());
}

SQLEditorControllerPrivate::AssistRequest SQLEditorControllerPrivate::assistRequest() const {
    const QString& whole = text();
    const TextRange selection = this->selection();
    AssistRequest request{whole, 0, true, selection, schemaContext(), m_problems->sharedAll()};
    // The caret's surroundings as contextWindow gives them, and those of the selection's end when
    // it reaches further. A selection longer than two windows is left out: wrapping it would make a
    // fix as long as itself, and the lines under it are read for nothing else (Select All in a
    // script of 30 MB cost 450 MB on the workers).
    TextRange window = contextWindow(selection.start);
    if (window.start == 0 && window.end == whole.size()) return request;
    if (selection.end > window.end) {
        if (selection.length() <= 2 * contextWindowUnits)
            window.end = contextWindow(selection.end).end;
        else
            request.selectionLeftOut = true;
    }
    if (window.start == 0 && window.end == whole.size()) return request;
    request.text = whole.mid(window.start, window.length());
    request.base = window.start;
    request.wholeText = false;
    return request;
}

} // namespace orvek
