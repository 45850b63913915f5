#pragma once
// The editors of the editor window's query tabs, as the window model reaches them: the views own
// the editors, and the model only asks one to take a text. The window's controller cache
// implements it; tests hand in one that refuses or records. Main thread only.

#include <QString>
#include <QUuid>

namespace orvek {

class TabEditors {
public:
    // Replaces the selection of the editor that edits the tab now (its focused split mirror, else
    // its own); false when the tab has no editor.
    virtual bool replaceSelection(const QUuid& tabID, const QString& text) = 0;

protected:
    ~TabEditors() = default;
};

} // namespace orvek
