#pragma once
// What the application's other windows open in the editor window: statements and values they hand
// over, each in a new tab, and the editor's own choosers for files and folders. The studio
// implements it over its editor window; tests hand in one that records what would have opened.
// Main thread only.

#include "SQLKit/Language/EditorLanguage.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

class EditorDoors {
public:
    // A query tab with the text, on the connection when there is one and in the database when one is
    // named; the editor window comes forward.
    virtual void openQuery(std::optional<QUuid> connectionID, const QString& database,
                           const QString& text) = 0;
    // A tab holding a value as text in its language, under the title, on no connection; the editor
    // window comes forward.
    virtual void openText(const QString& text, EditorLanguage language, const QString& title) = 0;
    // "Open…": the editor's chooser for files of any kind.
    virtual void chooseFiles() = 0;
    // "Open Folder…": the editor's folder chooser, then the editor window comes forward.
    virtual void chooseFolder() = 0;

protected:
    ~EditorDoors() = default;
};

} // namespace orvek
