/*
 * Works out where each part of an explorer line goes and draws it there. layout() is the base:
 * paint() and tooltip() both call it, so they agree on positions only when given the same row,
 * rect and font. It measures the texts that paint() later draws, the leading text in the row's
 * font and the secondary text in captionFont(), so a change to one has to be made in the other.
 * Error messages are wrapped by errorLines() for height(), layout() and paint() alike. Nothing is
 * kept between calls; titles, servers and states are read from the explorer each time.
 */
#include "StudioUI/Sidebar/ExplorerRowView.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/Sidebar/ConnectionStatusDot.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ExplorerRowView {

namespace {

using K = ExplorerItemKind;

// True only for the exact text "1": a missing key and a text such as "true" both count as false.
bool flag(const ExplorerItem& item, const QString& key) {
    return item.value(key) == std::optional<QString>(u"1"_s);
}

// Null for placeholder rows and also for a node row whose pointer is empty, so callers test the
// result instead of the kind. The row keeps ownership, so the pointer must not outlive the row's
// hold on its node.
const ExplorerNode* nodeOf(const ExplorerRow& row) {
    return row.kind == ExplorerRow::Kind::node ? row.node.get() : nullptr;
}

QString placeholderText(const ExplorerRow& row) {
    switch (row.kind) {
    case ExplorerRow::Kind::error:
        return row.error;
    case ExplorerRow::Kind::loading:
        return u"Loading\u2026"_s;
    case ExplorerRow::Kind::empty:
        return u"None"_s;
    case ExplorerRow::Kind::node:
        return {};
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new kind is left out.
    return {};
}

// The message laid out in at most three lines of `width`; the last line that fits ends the text.
QStringList errorLines(const QString& text, double width, const QFont& font) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < 3) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // Keeps a line width of at least 10 even when a deep indent leaves no room and `width` is
        // negative.
        line.setLineWidth(qMax(10.0, width));
        lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    if (lines.size() == 3) {
        // The lines are still untrimmed here and follow each other without holes, so their summed
        // sizes are the offset of the first character not shown. Lines of 40, 42 and 38 characters
        // of a 130 character text give 120, and the rest from 120 on is joined to the third line
        // and elided. Trimming first would lose the break spaces and shift that offset.
        const qsizetype shown = lines[0].size() + lines[1].size() + lines[2].size();
        if (shown < text.size())
            lines[2] = QFontMetricsF(font).elidedText(lines[2] + text.mid(shown), Qt::ElideRight, width);
    }
    // Runs last because the count above needs the spaces at the line breaks.
    for (QString& l : lines)
        l = l.trimmed();
    return lines;
}

// A server the explorer doesn't hold counts as not failed.
bool serverFailed(const ObjectExplorerModel& explorer, const ExplorerNode& node) {
    if (!node.isServer()) return false;
    const auto server = explorer.server(node.serverID);
    return server && server->error;
}

} // namespace

// Takes 1.5 points off but stays at 6 or more: 13 gives 11.5, 7 gives 6. Measuring and painting
// must both go through this function, or texts no longer fit the rects made for them.
QFont captionFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(qMax(6.0, base.pointSizeF() - 1.5));
    return f;
}

QString symbol(ExplorerItemKind kind) {
    switch (kind) {
    case K::database:
    case K::databaseSnapshot:
        return u"cylinder"_s;
    case K::login:
    case K::user:
        return u"person"_s;
    case K::serverRole:
    case K::databaseRole:
    case K::applicationRole:
        return u"person.2"_s;
    case K::credential:
    case K::asymmetricKey:
    case K::certificate:
    case K::symmetricKey:
    case K::columnMasterKey:
    case K::columnEncryptionKey:
        return u"lock"_s;
    case K::serverTrigger:
    case K::databaseTrigger:
    case K::trigger:
        return u"bolt"_s;
    case K::xeSession:
    case K::profilerTemplate:
        return u"waveform.path.ecg"_s;
    case K::errorLog:
    case K::agentErrorLog:
        return u"doc.text"_s;
    case K::job:
    case K::jobActivity:
        return u"clock"_s;
    case K::table:
    case K::systemTable:
    case K::fileTable:
    case K::externalTable:
    case K::graphTable:
    case K::userDefinedTableType:
        return u"tablecells"_s;
    case K::view:
    case K::systemView:
        return u"eye"_s;
    case K::synonym:
        return u"arrow.triangle.branch"_s;
    case K::procedure:
    case K::systemProcedure:
        return u"gearshape"_s;
    case K::tableFunction:
    case K::scalarFunction:
    case K::aggregateFunction:
    case K::systemFunction:
        return u"function"_s;
    case K::sequence:
        return u"number"_s;
    case K::schema:
        return u"square.grid.2x2"_s;
    case K::column:
        return u"rectangle.split.3x1"_s;
    case K::primaryKey:
    case K::uniqueKey:
        return u"key"_s;
    case K::foreignKey:
        return u"link"_s;
    case K::checkConstraint:
    case K::defaultConstraint:
        return u"checkmark.seal"_s;
    case K::index:
        return u"list.number"_s;
    case K::statistic:
        return u"chart.bar"_s;
    case K::parameter:
        return u"at"_s;
    // A kind without a case of its own gets the plain document, so a newly added kind shows up as
    // that and not as a compiler warning.
    default:
        return u"doc"_s;
    }
}

// The order decides: a server or schema group is recognised before its item is looked at, and a
// node with none of these is a folder.
QString symbol(const ExplorerNode& node) {
    if (node.isServer()) return u"server.rack"_s;
    if (node.schemaGroup()) return u"folder.badge.person.crop"_s;
    if (const ExplorerItem* item = node.item()) return symbol(item->kind);
    return u"folder"_s;
}

std::optional<QString> subtitle(const ExplorerItem& item) {
    switch (item.kind) {
    case K::xeSession:
        if (flag(item, u"running"_s)) return u"running"_s;
        return std::nullopt;
    case K::jobActivity:
        return item.value(u"status"_s);
    case K::column: {
        const auto type = item.value(u"data_type"_s);
        if (!type) return std::nullopt;
        // A data_type of "int" with is_identity "1" and no nullable value gives "(int, identity,
        // not null)": an absent nullable flag reads as not null.
        return u"("_s + *type + (flag(item, u"is_identity"_s) ? u", identity"_s : QString()) + u", "_s +
               (flag(item, u"nullable"_s) ? u"null"_s : u"not null"_s) + u")"_s;
    }
    case K::parameter: {
        const auto type = item.value(u"data_type"_s);
        if (!type) return std::nullopt;
        return u"("_s + *type + (flag(item, u"is_output"_s) ? u", output"_s : QString()) + u")"_s;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> serverName(const ObjectExplorerModel& explorer, const ExplorerNode& node) {
    if (!node.isServer()) return std::nullopt;
    const auto server = explorer.server(node.serverID);
    if (!server) return std::nullopt;
    const QString name = server->connection.name.trimmed();
    // Tested after trimming, so a name made only of spaces counts as none and the line leads with
    // its title instead.
    if (name.isEmpty()) return std::nullopt;
    return name;
}

QString spokenTitle(const ObjectExplorerModel& explorer, const ExplorerNode& node) {
    const QString title = explorer.title(node);
    if (const auto name = serverName(explorer, node)) return *name + u", "_s + title;
    return title;
}

// A server without an error, or one the explorer doesn't hold, falls through to the checks for
// other nodes.
QString titleTooltip(const ObjectExplorerModel& explorer, const ExplorerNode& node) {
    if (node.isServer()) {
        if (const auto server = explorer.server(node.serverID); server && server->error)
            return *server->error;
    }
    if (const ExplorerItem* item = node.item()) return item->displayName();
    return node.title;
}

// Moves x from left to right, each part starting where the one before it ended plus a gap. An
// expandable node that is no server, at depth 2 in a rect starting at 0, has x = 28, its chevron
// at 26 to 42, its icon at 44 and its title at 64. Parts left empty in the result are skipped by
// paint() and never contain a point, so callers need no separate flags.
Geometry layout(const ObjectExplorerModel& explorer, const ExplorerRow& row, const QRectF& rect,
                const QFont& font) {
    Geometry g;
    const double h = rowHeight;
    double x = rect.left() + indentPerLevel * row.depth;
    const double top = rect.top();
    const QFontMetricsF caption(captionFont(font));
    if (const ExplorerNode* node = nodeOf(row)) {
        if (node->isExpandable) g.chevron = QRectF(x - 2, top, 16, h);
        // Both cases advance by the same 12 today, which keeps the icons of expandable and plain
        // siblings in one column; changing chevronSpace alone would break that.
        x += (node->isExpandable ? 12 : chevronSpace) + gap;
        if (node->isServer()) {
            if (const auto server = explorer.server(node->serverID)) {
                const double w = ConnectionStatusDot::width(server->connection.colorTag, dotSize);
                g.status = QRectF(x, top, w, h);
                x += w + gap;
            }
        }
        g.icon = QRectF(x, top + (h - 16) / 2, 16, 16);
        x += 16 + gap;
        const QString text = explorer.title(*node);
        double width = 0;
        // The measured pieces mirror paint(): the name in the row's font with the title after it
        // in the caption font, or the title alone. The two leading spaces are part of the drawn
        // text and must be counted.
        if (const auto name = serverName(explorer, *node))
            width = QFontMetricsF(font).horizontalAdvance(*name) + caption.horizontalAdvance(u"  "_s + text);
        else
            width = QFontMetricsF(font).horizontalAdvance(text);
        if (const ExplorerItem* item = node->item())
            if (const auto sub = subtitle(*item)) width += caption.horizontalAdvance(u"  "_s + *sub);
        const double right = rect.right();
        // The title takes its natural width but stops at the right edge, and is 0 wide when x is
        // already past it. With x = 64, a right edge of 180 and a text of 150 it becomes 116 wide;
        // the note would then start at 184 and gets width 0, so it isn't drawn.
        g.title = QRectF(x, top, qMin(width, qMax(0.0, right - x)), h);
        x = g.title.right() + gap;
        if (node->note) g.note = QRectF(x, top, qMax(0.0, right - x), h);
        return g;
    }
    x += chevronSpace + gap;
    if (row.kind == ExplorerRow::Kind::error) {
        g.icon = QRectF(x, top + (h - 12) / 2, 12, 12);
        x += 12 + gap;
        double retryWidth = 0;
        // The width includes the gap before the link, and 0 stands for no link. It is taken off
        // the text's room first, so a long message never runs under "Retry".
        if (explorer.find(row.nodeID)) retryWidth = caption.horizontalAdvance(u"Retry"_s) + gap;
        const double textWidth = qMax(10.0, rect.right() - x - retryWidth);
        const QStringList lines = errorLines(row.error, textWidth, captionFont(font));
        double longest = 0;
        for (const QString& l : lines)
            longest = qMax(longest, caption.horizontalAdvance(l));
        // One pixel more than the longest line, so that paint(), which wraps the message again at
        // this width, finds the same breaks. Unlike other titles it spans the full, possibly
        // taller, row.
        g.title = QRectF(x, top, qMin(longest + 1, textWidth), rect.height());
        if (retryWidth > 0) g.retry = QRectF(g.title.right() + gap, top, retryWidth - gap, h);
        return g;
    }
    if (row.kind == ExplorerRow::Kind::loading) {
        g.icon = QRectF(x, top + (h - 10) / 2, 10, 10);
        x += 10 + gap;
    }
    g.title = QRectF(x, top, qMax(0.0, rect.right() - x), h);
    return g;
}

int height(const ExplorerRow& row, double width, const QFont& font) {
    if (row.kind != ExplorerRow::Kind::error) return rowHeight;
    // Has no explorer to ask whether "Retry" will show, so 40 and one gap are always set aside for
    // it. At width 300 and depth 1 this leaves 300 - 14 - 12 - 12 - 12 - 40 = 210 for the text.
    const double textWidth = width - indentPerLevel * row.depth - chevronSpace - 12 - 3 * gap - 40;
    const QFont caption = captionFont(font);
    const auto lines = errorLines(row.error, textWidth, caption);
    const double lineHeight = QFontMetricsF(caption).lineSpacing();
    // With a line spacing of 14, three lines need 3 * 14 + 6 = 48, while one line needs 20 and
    // stays at the normal height.
    return qMax(rowHeight, qCeil(lines.size() * lineHeight + 6));
}

void paint(QPainter& p, const ObjectExplorerModel& explorer, const ExplorerRow& row, const QRectF& rect,
           const QFont& font, const QPalette& palette, bool selected, double pulseOpacity) {
    const Geometry g = layout(explorer, row, rect, font);
    const QColor primary =
        selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    // A selected row uses one colour for all its text, since the muted shade is chosen for the
    // normal background.
    const QColor secondaryColor = selected ? primary : ExplorerColors::secondary(palette);
    const QFont caption = captionFont(font);
    p.save();
    if (const ExplorerNode* node = nodeOf(row)) {
        if (!g.chevron.isEmpty()) {
            const QString chevron = explorer.isExpanded(*node) ? u"chevron.down"_s : u"chevron.right"_s;
            // Centres the 10 pixel glyph in the 16 pixel chevron rect (3 + 10 + 3); the rect stays
            // wider than what is drawn.
            ExplorerIcons::paint(p, QRectF(g.chevron.left() + 3, g.chevron.center().y() - 5, 10, 10), chevron,
                                 secondaryColor);
        }
        const bool failed = serverFailed(explorer, *node);
        if (!g.status.isEmpty()) {
            const auto server = explorer.server(node->serverID);
            const ConnectionState state = explorer.connectionState(node->serverID);
            // The server is used without a test because layout() fills g.status only when the same
            // lookup found it. The pulse applies only while connecting; other states are drawn at
            // full opacity.
            ConnectionStatusDot::paint(p, g.status, state, server->connection.colorTag, dotSize, palette,
                                       state.kind == ConnectionState::Kind::connecting ? pulseOpacity : 1.0);
        }
        // Only a server that is held and has no error gets the highlight colour; a failed one
        // looks as muted as the other icons.
        const bool accent = node->isServer() && explorer.server(node->serverID) && !failed;
        const QColor iconColor =
            selected ? primary
                     : (accent ? palette.color(QPalette::Highlight) : ExplorerColors::secondary(palette));
        ExplorerIcons::paint(p, g.icon, symbol(*node), iconColor);
        const QString title = explorer.title(*node);
        const auto name = serverName(explorer, *node);
        const QString lead = name ? *name : title;
        const QFontMetricsF fm(font);
        p.setFont(font);
        p.setPen(failed ? secondaryColor : primary);
        // The extra pixel keeps rounding from eliding a text whose rect was measured to fit
        // exactly.
        const QString shown = fm.elidedText(lead, Qt::ElideRight, g.title.width() + 1);
        p.drawText(g.title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
        // A server's title follows its name, as an object's subtitle follows its title.
        std::optional<QString> after;
        if (name) after = title;
        // Replaces the value even when the item has no subtitle, leaving nothing to draw after the
        // title.
        if (const ExplorerItem* item = node->item()) after = subtitle(*item);
        {
            // Drawn only when the leading text came through uncut. An elided one has already used
            // up the width, and x below is measured from the full text.
            if (const auto& sub = after; sub && shown == lead) {
                const double x = g.title.left() + fm.horizontalAdvance(lead);
                p.setFont(caption);
                p.setPen(secondaryColor);
                p.drawText(QRectF(x, g.title.top(), g.title.right() - x + 1, g.title.height()),
                           Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                           QFontMetricsF(caption).elidedText(u"  "_s + *sub, Qt::ElideRight,
                                                             g.title.right() - x + 1));
            }
        }
        if (node->note && !g.note.isEmpty()) {
            p.setFont(caption);
            p.setPen(secondaryColor);
            p.drawText(g.note, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       QFontMetricsF(caption).elidedText(*node->note, Qt::ElideRight, g.note.width()));
        }
        // This early exit needs its own restore to match the save above.
        p.restore();
        return;
    }
    p.setFont(caption);
    switch (row.kind) {
    case ExplorerRow::Kind::error: {
        const QColor red = selected ? primary : ExplorerColors::hue(ExplorerColors::Hue::red, palette);
        ExplorerIcons::paint(p, g.icon, u"exclamationmark.triangle.fill"_s, red);
        p.setPen(red);
        const QStringList lines = errorLines(row.error, g.title.width(), caption);
        const double lineHeight = QFontMetricsF(caption).lineSpacing();
        // Centres the block of lines: three lines of 14 in a row of 48 start 3 below the top.
        double y = rect.top() + (rect.height() - lines.size() * lineHeight) / 2;
        for (const QString& line : lines) {
            p.drawText(QRectF(g.title.left(), y, g.title.width() + 2, lineHeight),
                       Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, line);
            y += lineHeight;
        }
        if (!g.retry.isEmpty()) {
            QFont link = caption;
            link.setUnderline(true);
            p.setFont(link);
            p.setPen(selected ? primary : palette.color(QPalette::Link));
            p.drawText(g.retry, Qt::AlignVCenter | Qt::AlignLeft, u"Retry"_s);
        }
        break;
    }
    case ExplorerRow::Kind::loading: {
        // A mini progress ring; the tree repaints while anything loads.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(secondaryColor, 1.5));
        // Angles are in sixteenths of a degree: the arc starts at 12 o'clock and runs 270 degrees
        // clockwise, leaving the upper left quarter open.
        p.drawArc(g.icon, 90 * 16, -270 * 16);
        p.setPen(secondaryColor);
        p.drawText(g.title, Qt::AlignVCenter | Qt::AlignLeft, placeholderText(row));
        break;
    }
    case ExplorerRow::Kind::empty:
        p.setPen(selected ? primary : ExplorerColors::tertiary(palette));
        p.drawText(g.title, Qt::AlignVCenter | Qt::AlignLeft, placeholderText(row));
        break;
    // Gets here only when the row's node pointer is null, and draws nothing.
    case ExplorerRow::Kind::node:
        break;
    }
    p.restore();
}

QString tooltip(const ObjectExplorerModel& explorer, const ExplorerRow& row, const QRectF& rect,
                const QFont& font, const QPointF& at) {
    const Geometry g = layout(explorer, row, rect, font);
    if (const ExplorerNode* node = nodeOf(row)) {
        if (g.status.contains(at)) {
            const auto server = explorer.server(node->serverID);
            const ConnectionColorTag tag = server ? server->connection.colorTag : ConnectionColorTag::none;
            // The bar is computed for a row starting at 0, so it is moved down to this row, then
            // grown by one pixel on each side to be easier to hit. It is tested first because it
            // lies in the status area, whose remaining part shows the connection's help.
            const QRectF bar = ConnectionStatusDot::barRect(tag, dotSize, g.status.left(), rect.height())
                                   .translated(0, rect.top())
                                   .adjusted(-1, -1, 1, 1);
            if (bar.contains(at)) return ConnectionColorTags::displayName(tag);
            return explorer.connectionState(node->serverID).help();
        }
        if (g.title.contains(at)) return titleTooltip(explorer, *node);
        return {};
    }
    // Gives the whole message, including what the three painted lines cut off.
    if (row.kind == ExplorerRow::Kind::error && g.title.contains(at)) return row.error;
    return {};
}

} // namespace orvek::ExplorerRowView
