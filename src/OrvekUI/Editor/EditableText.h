#pragma once
// One editor pane's text as the commands outside the editor read and change it: the text, its
// selection and its language. The editor's controller is the one implementation; the tab menus and
// tool windows that only read or replace a tab's text take this rather than the controller's
// header, so that a change inside the editor does not rebuild them. Main thread only.

#include "SQLKit/Language/EditorLanguage.h"
#include "SQLKit/Text/TextRange.h"

#include <QString>

namespace orvek {

class EditableText {
public:
    // UTF-16 offsets.
    virtual const QString& text() const = 0;
    // Replaces the whole text: no undo step, no textChanged.
    virtual void setText(const QString& text) = 0;
    virtual TextRange selection() const = 0;
    virtual void setSelection(TextRange range) = 0;
    virtual EditorLanguage language() const = 0;
    virtual void setLanguage(EditorLanguage language) = 0;

protected:
    ~EditableText() = default;
};

} // namespace orvek
