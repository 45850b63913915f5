#pragma once
// What an ER canvas shows: the model, the box of each table, the expanded tables, the hovered
// relationship, the selected table and the rows to tint. The host builds a new one for every change.

#include "SQLKit/ER/ERLayout.h"
#include "SQLKit/ER/ERModel.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace orvek {

struct ERDiagramState {
    ERModel model;
    QHash<QString, ERRect> frames; // a table without a frame is neither drawn nor hit
    QSet<QString> expanded;
    std::optional<QString> hovered;            // a relationship id
    std::optional<QString> selected;           // a table id
    QHash<QString, QSet<QString>> highlighted; // table id to lower-cased column names

    // Whether the boxes or lines move: hover, selection and tints alone don't.
    bool sameGeometry(const ERDiagramState& other) const {
        return model == other.model && frames == other.frames && expanded == other.expanded;
    }
    bool operator==(const ERDiagramState& other) const {
        return sameGeometry(other) && hovered == other.hovered && selected == other.selected &&
               highlighted == other.highlighted;
    }
};

} // namespace orvek
