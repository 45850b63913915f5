#pragma once
// What a FindBar searches and edits: the text of one pane, its selection and view, the edits a
// replace makes, and the alert for a search that finds nothing. The editor's controller is the
// target; the bar holds it with a guard on its lifetime().

#include "Keymaps/KeyChord.h"
#include "Keymaps/KeyCommand.h"
#include "SQLKit/Text/TextRange.h"

#include <QString>

#include <optional>
#include <vector>

class QObject;

namespace orvek {

class SQLTextView;
class Utf16Positions;

class FindTarget {
public:
    virtual ~FindTarget() = default;

    // The object whose destruction ends the target.
    virtual QObject* lifetime() = 0;
    // The view the bar lies over and marks the hits in.
    virtual SQLTextView* textView() const = 0;
    virtual const QString& text() const = 0;
    virtual const Utf16Positions& positions() const = 0;
    virtual TextRange selection() const = 0;
    virtual void setSelection(TextRange range) = 0;
    // One undoable edit; false when the view refused it.
    virtual bool replace(TextRange range, const QString& with, std::optional<TextRange> select) = 0;
    // Every hit replaced with `with`, as one undo step, and `select` selected in the new text.
    virtual void replaceHits(const std::vector<TextRange>& hits, const QString& with, TextRange select) = 0;
    // Whether the user's keymap gives the chord to a command (of the scope, or of any with none).
    virtual bool hasCommand(const KeyChord& chord, std::optional<KeyCommandScope> scope) const = 0;
    // The bar showed, hid or moved: what the pane lays over the text makes room for it.
    virtual void layoutDiagnosticViews() = 0;
    // The alert sound of a step that finds nothing.
    virtual void alert() = 0;
};

} // namespace orvek
