#pragma once
// One line of the object explorer tree: indent, chevron, the status dot of a server, the icon, the
// title with its secondary text, the note; or a placeholder line (an error with "Retry",
// "Loading…", "None"). The tree's delegate paints with these functions and hit-tests with the same
// geometry, so what is drawn and what is clicked agree.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QRectF>
#include <QString>

#include <optional>

class QFont;
class QPainter;
class QPalette;

namespace orvek::ExplorerRowView {

inline constexpr double indentPerLevel = 14;
inline constexpr double chevronSpace = 12;
inline constexpr double gap = 4;
inline constexpr double dotSize = 8;
inline constexpr int rowHeight = 20;

// The symbol of a node (folder, schema group, server, or by the item's kind).
QString symbol(const ExplorerNode& node);
QString symbol(ExplorerItemKind kind);
// The secondary text of an item: a column's "(int, identity, not null)", a parameter's
// "(int, output)", a running session's "running", a job activity's status.
std::optional<QString> subtitle(const ExplorerItem& item);
// The saved connection's name a server's line leads with, its title following in the secondary
// style: two connections to one server and login have the same title, never the same name. None
// for other nodes, a server the explorer doesn't hold, or an empty name.
std::optional<QString> serverName(const ObjectExplorerModel& explorer, const ExplorerNode& node);
// What a screen reader reads for a node's line: a server's name and title, else the title.
QString spokenTitle(const ObjectExplorerModel& explorer, const ExplorerNode& node);
// The tooltip of a node's title: the server's error, an item's display name, else the title.
QString titleTooltip(const ObjectExplorerModel& explorer, const ExplorerNode& node);

struct Geometry {
    QRectF chevron; // empty without one (placeholders, nodes that can't expand)
    QRectF status;  // the dot and its bar; empty unless a found server
    QRectF icon;
    QRectF title; // the title and its subtitle, or a placeholder's text
    QRectF note;
    QRectF retry; // error lines whose node is still there
};

Geometry layout(const ObjectExplorerModel& explorer, const ExplorerRow& row, const QRectF& rect,
                const QFont& font);
// Error lines grow to at most three lines of their message.
int height(const ExplorerRow& row, double width, const QFont& font);
void paint(QPainter& painter, const ObjectExplorerModel& explorer, const ExplorerRow& row, const QRectF& rect,
           const QFont& font, const QPalette& palette, bool selected, double pulseOpacity);
// The tooltip at a point of the row, empty for none.
QString tooltip(const ObjectExplorerModel& explorer, const ExplorerRow& row, const QRectF& rect,
                const QFont& font, const QPointF& at);
QFont captionFont(const QFont& base);

} // namespace orvek::ExplorerRowView
