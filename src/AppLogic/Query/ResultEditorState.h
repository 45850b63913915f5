#pragma once
// The editing state of one result grid: editable through its edit model, read-only with the reason,
// or still being checked. The run model keeps one per result set.

#include <QString>

#include <memory>

namespace orvek {

class GridEditModel;

struct ResultEditorState {
    enum class Kind { editable, readOnly, checking };
    Kind kind = Kind::checking;
    std::shared_ptr<GridEditModel> model; // editable only
    QString reason;                       // read-only only: begins "Read-only: "

    static ResultEditorState editable(std::shared_ptr<GridEditModel> m) {
        return {Kind::editable, std::move(m), {}};
    }
    static ResultEditorState readOnly(QString why) { return {Kind::readOnly, {}, std::move(why)}; }
    static ResultEditorState checking() { return {}; }

    GridEditModel* editor() const { return kind == Kind::editable ? model.get() : nullptr; }
    // Editable states are equal when they hold the same model object.
    bool operator==(const ResultEditorState& o) const {
        return kind == o.kind && model.get() == o.model.get() && reason == o.reason;
    }
};

enum class PendingEditsChoice { apply, discard, cancel };

} // namespace orvek
