#pragma once
// A row of widgets that goes on to a further line where the width runs out, so a narrow pane shows
// every control whole instead of drawing them over each other. The trailing ones (from the mark
// on) stand at the right end of the last line when they fit there together, as after a stretch;
// otherwise they start a line of their own. Lines are as tall as their tallest item, items
// centred in them.

#include <QLayout>
#include <QList>

namespace orvek {

class WrappingRow : public QLayout {
public:
    explicit WrappingRow(QWidget* parent, int spacing = 8, int lineSpacing = 4);
    ~WrappingRow() override;

    // The items added after this stand at the right end.
    void startTrailing() { m_trailFrom = m_items.size(); }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return int(m_items.size()); }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in `rect` (moving them only when `apply`); the height they take.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    qsizetype m_trailFrom = -1;
    int m_lineSpacing = 4;
};

} // namespace orvek
