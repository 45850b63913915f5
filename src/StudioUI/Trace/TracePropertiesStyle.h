#pragma once
// The fonts and colours the trace properties sheet and its tabs share: a headline for group and
// section titles, the smaller caption and callout texts, the column title of the filters tab, and
// the secondary and failure text colours taken from the palette in light and dark.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStyledItemDelegate>

class QLabel;
class QPalette;

namespace orvek::TracePropertiesStyle {

QFont headline(const QFont& base); // bold, the body size
QFont caption(const QFont& base);  // smaller than the body
QFont callout(const QFont& base);  // a little smaller than the body
QFont title(const QFont& base);    // bold and larger: the edited filter column
QFont mono(const QFont& base);     // fixed pitch, the body size

// A label's text colour, kept when its parent's palette changes later (restyle again then).
void setTextColor(QLabel* label, const QColor& color);
QColor secondaryText(const QPalette& palette);
QColor failureText(const QPalette& palette);
// A bundled symbol drawn in `color` (the palette's button text for plain buttons), so it reads on
// light and dark, and in `disabledColor`, when given, on a disabled button; `mirrored` turns it
// left to right.
QIcon symbol(const QString& name, const QColor& color, bool mirrored = false, int size = 16,
             const QColor& disabledColor = QColor());
// A list row's mark: `color` on a plain row, `selectedColor` on a selected one, whose background
// would swallow the tint.
QIcon mark(const QString& name, const QColor& color, const QColor& selectedColor, int size = 16);

// List rows with room around their text, and optionally their icon at the trailing end (a mark
// after the text rather than a symbol before it).
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(bool trailingIcon, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool m_trailingIcon = false;
};

} // namespace orvek::TracePropertiesStyle
