#pragma once
// The object navigation as a view test sees it: each editor it is installed on is recorded, and
// `install`, when a test sets it, puts a real navigation there.

#include "StudioUI/Hubs/ObjectNavigation.h"

#include <functional>
#include <vector>

namespace orvek::testing {

class RecordingNavigation final : public ObjectNavigation {
public:
    void installOn(SQLEditorController& editor, EditorTabModel& tab) override {
        editors.push_back(&editor);
        if (install) install(editor, tab);
    }

    std::vector<SQLEditorController*> editors;
    std::function<void(SQLEditorController&, EditorTabModel&)> install;
};

} // namespace orvek::testing
