#pragma once
// The editing state of one result grid: editable with its target, read-only with the reason, or
// still being checked. The run model keeps one per result set, filled by the grid.

#include "SQLKit/DataEdit/EditTarget.h"

#include <QString>

namespace orvek {

struct ResultEditorState {
    enum class Kind { editable, readOnly, checking };
    Kind kind = Kind::checking;
    EditTarget target; // editable only
    QString reason;    // read-only only

    static ResultEditorState editable(EditTarget t) { return {Kind::editable, std::move(t), {}}; }
    static ResultEditorState readOnly(QString why) { return {Kind::readOnly, {}, std::move(why)}; }
    static ResultEditorState checking() { return {}; }

    bool operator==(const ResultEditorState&) const = default;
};

enum class PendingEditsChoice { apply, discard, cancel };

} // namespace orvek
