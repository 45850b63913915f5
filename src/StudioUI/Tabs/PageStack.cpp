#include "StudioUI/Tabs/PageStack.h"

#include <QLayout>
#include <QLayoutItem>
#include <QPointer>

#include <vector>

namespace orvek {

namespace {

// The least size a page takes in a layout, reckoned from its hints, limits and size policy as Qt's
// own layouts reckon it.
QSize smallestSize(const QWidget& page) {
    const QSize hint = page.sizeHint();
    const QSize leastHint = page.minimumSizeHint();
    const QSizePolicy policy = page.sizePolicy();
    QSize size(0, 0);
    if (policy.horizontalPolicy() != QSizePolicy::Ignored)
        size.setWidth((policy.horizontalPolicy() & QSizePolicy::ShrinkFlag)
                          ? leastHint.width()
                          : qMax(hint.width(), leastHint.width()));
    if (policy.verticalPolicy() != QSizePolicy::Ignored)
        size.setHeight((policy.verticalPolicy() & QSizePolicy::ShrinkFlag)
                           ? leastHint.height()
                           : qMax(hint.height(), leastHint.height()));
    size = size.boundedTo(page.maximumSize());
    const QSize least = page.minimumSize();
    if (least.width() > 0) size.setWidth(least.width());
    if (least.height() > 0) size.setHeight(least.height());
    return size.expandedTo(QSize(0, 0));
}

} // namespace

// The pages in order and the shown one. The stack asks for the room of its largest page, shown or
// not, so a swap never changes the space its group gives it; only the shown page is placed.
class PageStackLayout : public QLayout {
public:
    explicit PageStackLayout(QWidget* host)
        : QLayout(host) {}
    ~PageStackLayout() override {
        for (const Page& page : m_pages)
            delete page.item;
    }

    int insertPage(QWidget* widget);
    void setCurrentIndex(int index);
    QWidget* currentWidget() const { return page(m_current); }
    QWidget* page(int index) const {
        return index >= 0 && index < count() ? m_pages[size_t(index)].item->widget() : nullptr;
    }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_pages.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? m_pages[size_t(index)].item : nullptr;
    }
    QLayoutItem* takeAt(int index) override;
    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    struct Page {
        QWidgetItem* item = nullptr;
        // Null once the page is being deleted: a page leaving by its deletion is not hidden.
        QPointer<QWidget> alive;
    };
    std::vector<Page> m_pages;
    int m_current = -1;
};

int PageStackLayout::insertPage(QWidget* widget) {
    addChildWidget(widget);
    const int index = count();
    m_pages.push_back({new QWidgetItemV2(widget), widget});
    invalidate();
    if (m_current < 0) {
        setCurrentIndex(index);
    } else {
        widget->hide();
        widget->lower();
    }
    return index;
}

void PageStackLayout::addItem(QLayoutItem* item) {
    // Only widgets are pages.
    if (QWidget* widget = item->widget()) insertPage(widget);
    delete item;
}

QLayoutItem* PageStackLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    const Page taken = m_pages[size_t(index)];
    m_pages.erase(m_pages.begin() + index);
    if (index == m_current) {
        m_current = -1;
        if (!m_pages.empty()) setCurrentIndex(index == count() ? index - 1 : index);
    } else if (index < m_current) {
        --m_current;
    }
    if (taken.alive) taken.alive->hide();
    return taken.item;
}

void PageStackLayout::setCurrentIndex(int index) {
    QWidget* previous = currentWidget();
    QWidget* next = page(index);
    if (!next || next == previous) return;
    QWidget* host = parentWidget();
    const QPointer<QWidget> focused = host ? host->window()->focusWidget() : nullptr;
    const bool focusWasOnPrevious = focused && previous && previous->isAncestorOf(focused);
    if (previous) {
        previous->clearFocus();
        previous->hide();
    }
    m_current = index;
    next->raise();
    next->show();
    // Focus that was on the page going moves to the page coming: to the widget it last had, else to
    // its first widget taking focus by Tab, else to the page itself.
    if (host && focusWasOnPrevious) {
        if (QWidget* remembered = next->focusWidget()) {
            remembered->setFocus();
        } else if (QWidget* start = focused) {
            QWidget* candidate = start;
            while ((candidate = candidate->nextInFocusChain()) != start) {
                if ((candidate->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !candidate->focusProxy() &&
                    candidate->isVisibleTo(next) && candidate->isEnabled() && next->isAncestorOf(candidate)) {
                    candidate->setFocus();
                    break;
                }
            }
            if (candidate == start) next->setFocus();
        }
    }
    // The page going and the page coming both lie in the stack's rect.
    if (host) host->update();
}

void PageStackLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    if (QWidget* shown = currentWidget()) shown->setGeometry(rect);
}

QSize PageStackLayout::sizeHint() const {
    QSize size(0, 0);
    for (const Page& page : m_pages) {
        const QWidget* widget = page.item->widget();
        QSize hint = widget->sizeHint();
        if (widget->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) hint.setWidth(0);
        if (widget->sizePolicy().verticalPolicy() == QSizePolicy::Ignored) hint.setHeight(0);
        size = size.expandedTo(hint);
    }
    return size;
}

QSize PageStackLayout::minimumSize() const {
    QSize size(0, 0);
    for (const Page& page : m_pages)
        size = size.expandedTo(smallestSize(*page.item->widget()));
    return size;
}

bool PageStackLayout::hasHeightForWidth() const {
    for (const Page& page : m_pages)
        if (page.item->hasHeightForWidth()) return true;
    return false;
}

int PageStackLayout::heightForWidth(int width) const {
    // Asked of every page itself: a hidden page's layout item answers nothing.
    int height = 0;
    for (const Page& page : m_pages)
        height = qMax(height, page.item->widget()->heightForWidth(width));
    return qMax(height, minimumSize().height());
}

PageStack::PageStack(QWidget* parent)
    : QWidget(parent)
    , m_layout(new PageStackLayout(this)) {}

int PageStack::addWidget(QWidget* page) {
    return m_layout->insertPage(page);
}

void PageStack::removeWidget(QWidget* page) {
    m_layout->removeWidget(page);
}

void PageStack::setCurrentWidget(QWidget* page) {
    const int index = indexOf(page);
    if (index >= 0) m_layout->setCurrentIndex(index);
}

QWidget* PageStack::currentWidget() const {
    return m_layout->currentWidget();
}

QWidget* PageStack::widget(int index) const {
    return m_layout->page(index);
}

int PageStack::indexOf(const QWidget* page) const {
    return m_layout->indexOf(page);
}

int PageStack::count() const {
    return m_layout->count();
}

} // namespace orvek
