#pragma once
// The code analysis of each tab's editor, in the form the editor window needs until the analysis
// views come: which controller a tab has, and whether its analysis runs (off while the tab's
// dialect has its T-SQL checks off). Main thread only.

#include "OrvekUI/Editor/SQLEditorController.h"

#include <QPointer>
#include <QUuid>

#include <map>

namespace orvek {

class EditorHub;
class EditorTabModel;

class CodeAnalysisHub {
public:
    explicit CodeAnalysisHub(EditorHub& hub);

    void attach(SQLEditorController& controller, EditorTabModel& tab);
    // Sets the analysis of the tab's registered controller from the tab's dialect.
    void configure(const QUuid& id);
    void remove(const QUuid& id);

    // The "Enabled" switch of the Code Analysis menu, kept in the user defaults (on when unset);
    // changing it configures every tab again.
    bool enabled() const;
    void setEnabled(bool on);

    // What configure last set; false for a tab without a registered controller.
    bool analysisOn(const QUuid& id) const;
    int configureCount(const QUuid& id) const;

private:
    struct Entry {
        QPointer<SQLEditorController> controller;
        bool on = false;
        int configured = 0;
    };
    EditorHub& m_hub;
    std::map<QUuid, Entry> m_byTab;
};

} // namespace orvek
