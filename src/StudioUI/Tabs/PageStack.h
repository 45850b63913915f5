#pragma once
// A stack of pages of which one shows, filling the stack: the views an editor group keeps for its
// tabs. It sizes and lays out its pages as QStackedWidget does and moves focus the same way on a
// swap, but leaves updates on while it swaps: QStackedWidget turns them off and on around each
// swap, which walks the whole widget tree of every kept page twice, and with thirty editors kept that
// walk was most of the swap. Painting waits for the event loop anyway, and one update of the stack
// covers what the swap changes.

#include <QWidget>

namespace orvek {

class PageStackLayout;

class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent = nullptr);

    // Adds a page at the end, taking it as a child; the first page added becomes the current one,
    // the others are hidden. Returns the page's index.
    int addWidget(QWidget* page);
    // Takes a page out without deleting it; when it was the current one, the page after it (else
    // the one before) shows instead. A page deleted or moved to another parent leaves by itself.
    void removeWidget(QWidget* page);
    // Shows a page of the stack in place of the current one.
    void setCurrentWidget(QWidget* page);

    QWidget* currentWidget() const;
    QWidget* widget(int index) const;
    int indexOf(const QWidget* page) const;
    int count() const;

private:
    PageStackLayout* m_layout = nullptr;
};

} // namespace orvek
