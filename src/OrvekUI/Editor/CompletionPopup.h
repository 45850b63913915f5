#pragma once
// The completion list: a window that never takes focus (a tool-tip type window: a popup would grab
// the keyboard, and Wayland cannot place tool windows), drawn row by row.

#include "OrvekUI/Editor/SQLTheme.h"
#include "SQLKit/Completion/CompletionItem.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace orvek {

class CompletionPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxItems = 200;
    static constexpr int rowHeight = 20;
    static constexpr int maxHeight = 240;
    static constexpr int width = 460;

    explicit CompletionPopup(QWidget* owner);

    // Shows the items with the list's top-left corner at a global point.
    void show(std::vector<CompletionItem> items, QPoint topLeft);
    void dismiss();
    void move(int step);
    std::optional<CompletionItem> selected() const;
    int selectedRow() const { return m_selected; }
    const std::vector<CompletionItem>& items() const { return m_items; }

Q_SIGNALS:
    // The user chose the selected item.
    void accepted(const CompletionItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int visibleRows() const;
    void scrollToSelected();

    std::vector<CompletionItem> m_items;
    int m_selected = -1;
    int m_top = 0;
};

} // namespace orvek
