#include "StudioUI/Results/ResultsTabStrip.h"

#include "StudioUI/Results/ResultsTabList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QToolTip>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int spacing = 4;
constexpr int titleInset = 8;
constexpr int badgeRoom = 10;
constexpr int listButtonRoom = 6; // beside the arrow's square

QString showListAction() {
    return QAccessibleActionInterface::showMenuAction();
}

// One tab for screen readers: made when asked for, valid while the strip has a tab at its index.
class TabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabAccessible(ResultsTabStrip* strip, int index)
        : m_strip(strip)
        , m_index(index) {}

    bool isValid() const override { return m_strip && m_index < m_strip->count(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_strip); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return isValid() && t == QAccessible::Name ? m_strip->tab(m_index).title : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const auto r = m_strip->tabRect(m_strip->tab(m_index).tag);
        return r ? QRect(m_strip->mapToGlobal(r->topLeft()), r->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.selected = m_strip->tab(m_index).tag == m_strip->current();
        const auto r = m_strip->tabRect(m_strip->tab(m_index).tag);
        s.offscreen = !r || !m_strip->rect().intersects(*r) ||
                      (m_strip->hasListButton() && r->left() >= m_strip->listButtonRect().left());
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid()) Q_EMIT m_strip->tabClicked(m_strip->tab(m_index).tag);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int index() const { return m_index; }

private:
    QPointer<ResultsTabStrip> m_strip;
    int m_index;
};

// The strip as a page tab list. Its tabs' interfaces are kept once made (screen readers hold on to
// them) and given back to Qt with the strip's own.
class StripAccessible : public QAccessibleWidget {
public:
    explicit StripAccessible(ResultsTabStrip* strip)
        : QAccessibleWidget(strip, QAccessible::PageTabList) {}
    ~StripAccessible() override {
        for (const QAccessible::Id id : std::as_const(m_tabs))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return strip()->count(); }
    // The list of every tab, as the row's "▾" button opens it.
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << showListAction(); }
    void doAction(const QString& name) override {
        if (name == showListAction())
            strip()->openList();
        else
            QAccessibleWidget::doAction(name);
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= strip()->count()) return nullptr;
        if (const auto found = m_tabs.constFind(index); found != m_tabs.cend())
            return QAccessible::accessibleInterface(*found);
        auto* tab = new TabAccessible(strip(), index);
        m_tabs.insert(index, QAccessible::registerAccessibleInterface(tab));
        return tab;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->role() != QAccessible::PageTab || child->parent() != this) return -1;
        return static_cast<const TabAccessible*>(child)->index();
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const auto index = strip()->indexAt(strip()->mapFromGlobal(QPoint(x, y)));
        return index ? child(*index) : nullptr;
    }

private:
    ResultsTabStrip* strip() const { return static_cast<ResultsTabStrip*>(widget()); }
    mutable QHash<int, QAccessible::Id> m_tabs;
};

QAccessibleInterface* stripAccessible(const QString& className, QObject* object) {
    if (className != QLatin1StringView(ResultsTabStrip::staticMetaObject.className())) return nullptr;
    return new StripAccessible(static_cast<ResultsTabStrip*>(object));
}

} // namespace

ResultsTabStrip::ResultsTabStrip(QWidget* parent)
    : QWidget(parent) {
    static const bool accessible = [] {
        QAccessible::installFactory(stripAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tab reaches the row for its keys, and a click on a tab gives it the focus as well: the keys
    // the user presses next (an Edit command among them) act on what was clicked, never on the editor
    // the focus was in before.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(u"Result tabs"_s);
}

void ResultsTabStrip::setResultTitles(ResultTitles titles) {
    m_resultTitles = std::move(titles);
    resultTitlesChanged();
}

void ResultsTabStrip::setResultCount(int count) {
    count = std::max(0, count);
    if (count == resultCount()) return;
    const bool added = count > resultCount();
    m_resultWidths.resize(size_t(count), -1);
    if (m_lefts.size() > m_resultWidths.size()) m_lefts.resize(m_resultWidths.size());
    if (added) {
        // The tabs before them keep their places: nothing is measured again.
        updateGeometry();
        update();
        return;
    }
    tabsChanged();
}

void ResultsTabStrip::resultTitlesChanged() {
    std::fill(m_resultWidths.begin(), m_resultWidths.end(), -1);
    m_lefts.clear();
    tabsChanged();
}

ResultsTabStrip::Tab ResultsTabStrip::tab(int index) const {
    const int results = resultCount();
    if (index >= results) return m_fixed[size_t(index - results)].tab;
    return {m_resultTitles ? m_resultTitles(index) : QString(), index, false};
}

std::vector<ResultsTabStrip::Tab> ResultsTabStrip::fixedTabs() const {
    std::vector<Tab> out;
    for (const Placed& p : m_fixed)
        out.push_back(p.tab);
    return out;
}

void ResultsTabStrip::setFixedTabs(std::vector<Tab> tabs) {
    m_fixed.clear();
    for (Tab& t : tabs)
        m_fixed.push_back({std::move(t)});
    tabsChanged();
}

std::vector<ResultsTabStrip::Tab> ResultsTabStrip::tabs() const {
    std::vector<Tab> out;
    out.reserve(size_t(count()));
    for (int i = 0; i < resultCount(); ++i)
        out.push_back(tab(i));
    for (const Placed& p : m_fixed)
        out.push_back(p.tab);
    return out;
}

void ResultsTabStrip::setCurrent(int tag) {
    if (tag == m_current) return;
    m_current = tag;
    const auto title = this->title(tag);
    setAccessibleDescription(title ? *title + u" selected"_s : QString());
    update();
}

void ResultsTabStrip::reveal(int tag) {
    m_reveal = tag;
    applyReveal();
}

std::optional<QString> ResultsTabStrip::title(int tag) const {
    const auto index = indexOf(tag);
    if (!index) return std::nullopt;
    return tab(*index).title;
}

std::optional<QRect> ResultsTabStrip::tabRect(int tag) const {
    const auto index = indexOf(tag);
    if (!index) return std::nullopt;
    return QRect(leftOf(*index) - m_offset, 0, widthOf(*index), height());
}

int ResultsTabStrip::contentWidth() const {
    const int n = count();
    return n == 0 ? 0 : leftOf(n - 1) + widthOf(n - 1);
}

int ResultsTabStrip::widthUpTo(int bound) const {
    const int results = resultCount();
    if (results > 0) {
        leftOf(0);
        for (;;) {
            const int last = int(m_lefts.size()) - 1;
            const int right = m_lefts.back() + widthOf(last);
            if (right > bound) return right;
            if (last + 1 >= results) break;
            leftOf(last + 1);
        }
    }
    // Every result tab is placed: only the pane's own few are left.
    return contentWidth();
}

int ResultsTabStrip::measuredCount() const {
    int measured = 0;
    for (const int w : m_resultWidths)
        measured += w >= 0;
    for (const Placed& p : m_fixed)
        measured += p.width >= 0;
    return measured;
}

bool ResultsTabStrip::hasListButton() const {
    return widthUpTo(width()) > width();
}

QSize ResultsTabStrip::sizeHint() const {
    // The row never widens the window: a row longer than the screen asks for no more than that, and
    // the tabs past it are not measured for the asking.
    const QScreen* s = screen();
    const int room = s ? s->availableGeometry().width() : 4096;
    return {widthUpTo(room), tabHeight()};
}

QSize ResultsTabStrip::minimumSizeHint() const {
    return {0, tabHeight()};
}

int ResultsTabStrip::tagAt(int index) const {
    const int results = resultCount();
    return index < results ? index : m_fixed[size_t(index - results)].tab.tag;
}

int& ResultsTabStrip::widthSlot(int index) const {
    const int results = resultCount();
    return index < results ? m_resultWidths[size_t(index)] : m_fixed[size_t(index - results)].width;
}

std::optional<int> ResultsTabStrip::indexOf(int tag) const {
    // A result set's tag is its index; the pane's own tabs carry negative tags.
    if (tag >= 0) {
        if (tag < resultCount()) return tag;
        return std::nullopt;
    }
    for (size_t i = 0; i < m_fixed.size(); ++i)
        if (m_fixed[i].tab.tag == tag) return resultCount() + int(i);
    return std::nullopt;
}

int ResultsTabStrip::widthOf(int index) const {
    int& width = widthSlot(index);
    if (width < 0) {
        const Tab t = tab(index);
        width = m_titleWidths.width(font(), t.title) + 2 * titleInset + (t.badge ? badgeRoom : 0);
    }
    return width;
}

int ResultsTabStrip::leftOf(int index) const {
    const int results = resultCount();
    const int placedUpTo = std::min(index, results - 1);
    while (int(m_lefts.size()) <= placedUpTo) {
        const int i = int(m_lefts.size());
        m_lefts.push_back(i == 0 ? 0 : m_lefts.back() + widthOf(i - 1) + spacing);
    }
    if (index < results) return m_lefts[size_t(index)];
    int left = results == 0 ? 0 : m_lefts.back() + widthOf(results - 1) + spacing;
    for (int i = results; i < index; ++i)
        left += widthOf(i) + spacing;
    return left;
}

std::optional<int> ResultsTabStrip::indexAt(QPoint point) const {
    if (!rect().contains(point) || point.x() >= tabsWidth() || count() == 0) return std::nullopt;
    const int x = point.x() + m_offset;
    widthUpTo(x); // places the result tabs' left edges up to the point
    // The last result tab whose left edge is at or before x, else one of the pane's own tabs.
    const auto after = std::upper_bound(m_lefts.begin(), m_lefts.end(), x);
    int index = int(after - m_lefts.begin()) - 1;
    if (after == m_lefts.end())
        while (index + 1 < count() && leftOf(index + 1) <= x)
            ++index;
    if (index < 0 || x >= leftOf(index) + widthOf(index)) return std::nullopt;
    return index;
}

int ResultsTabStrip::tabHeight() const {
    return fontMetrics().height() + 6;
}

int ResultsTabStrip::tabsWidth() const {
    return hasListButton() ? std::max(0, width() - (tabHeight() + listButtonRoom)) : width();
}

QRect ResultsTabStrip::listButtonRect() const {
    if (!hasListButton()) return {};
    const int w = tabHeight() + listButtonRoom;
    return QRect(width() - w, 0, w, height());
}

void ResultsTabStrip::remeasure() {
    std::fill(m_resultWidths.begin(), m_resultWidths.end(), -1);
    for (const Placed& p : m_fixed)
        p.width = -1;
    m_lefts.clear();
    m_titleWidths.clear();
    tabsChanged();
}

void ResultsTabStrip::setOffset(int offset) {
    // Only the tabs up to the row's far edge at that offset are measured: whether there is more past
    // it is all the clamp needs to know.
    offset = std::max(0, offset);
    if (offset > 0) offset = std::min(offset, std::max(0, widthUpTo(offset + tabsWidth()) - tabsWidth()));
    if (offset == m_offset) return;
    m_offset = offset;
    update();
}

void ResultsTabStrip::applyReveal() {
    if (!m_reveal || tabsWidth() <= 0) return;
    const auto r = tabRect(*m_reveal);
    if (!r) return;
    // A tab wider than the row shows its start: its end alone would read as another word.
    if (r->left() < 0 || r->width() > tabsWidth())
        setOffset(m_offset + r->left());
    else if (r->left() + r->width() > tabsWidth())
        setOffset(m_offset + r->left() + r->width() - tabsWidth());
}

void ResultsTabStrip::tabsChanged() {
    updateGeometry();
    setOffset(m_offset);
    applyReveal();
    update();
}

void ResultsTabStrip::paintEvent(QPaintEvent*) {
    const int n = count();
    if (n == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor band = palette().color(QPalette::Highlight);
    band.setAlphaF(0.18f);
    const QColor text = palette().color(QPalette::WindowText);
    const int shownWidth = tabsWidth();
    p.save();
    p.setClipRect(QRect(0, 0, shownWidth, height()));
    // Only the tabs in sight are drawn (and measured): the first one is found among the placed left
    // edges.
    widthUpTo(m_offset + shownWidth);
    const auto first = std::upper_bound(m_lefts.begin(), m_lefts.end(), m_offset);
    for (int i = std::max(0, int(first - m_lefts.begin()) - 1); i < n; ++i) {
        const int left = leftOf(i) - m_offset;
        if (left >= shownWidth) break;
        const int w = widthOf(i);
        if (left + w <= 0) continue;
        const Tab tab = this->tab(i);
        const QRect r(left, 0, w, height());
        if (tab.tag == m_current) {
            QPainterPath path;
            path.addRoundedRect(QRectF(r), 5, 5);
            p.fillPath(path, band);
            if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
                // Where the keys act: the selected tab, outlined while the row has the focus the
                // keyboard brought (not the focus a window hands its first widget as it opens).
                p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(QRectF(r).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
            }
        }
        const int titleWidth = w - 2 * titleInset - (tab.badge ? badgeRoom : 0);
        p.setPen(text);
        // A title only partly in sight (the row scrolled, or narrower than the tab) shows its start,
        // cut with an ellipsis at the right: clipped at either edge, "Result 1" read as "sult 1"
        // or "Resu".
        const int from = std::max(left + titleInset, 0);
        const int to = std::min(left + titleInset + titleWidth, shownWidth);
        if (from == left + titleInset && to == left + titleInset + titleWidth)
            p.drawText(QRect(left + titleInset, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       tab.title);
        else if (to > from)
            p.drawText(QRect(from, 0, to - from, height()), Qt::AlignVCenter | Qt::AlignLeft,
                       fontMetrics().elidedText(tab.title, Qt::ElideRight, to - from));
        if (tab.badge) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(220, 50, 47));
            p.drawEllipse(QRectF(left + titleInset + titleWidth + 4, (height() - 6) / 2.0, 6, 6));
        }
    }
    p.restore();
    if (hasListButton()) {
        const QRect button = listButtonRect();
        if (m_list) {
            QPainterPath path;
            path.addRoundedRect(QRectF(button.adjusted(2, 0, 0, 0)), 5, 5);
            p.fillPath(path, band);
        }
        p.setPen(text);
        p.drawText(button.adjusted(2, 0, 0, 0), Qt::AlignCenter, u"\u25BE"_s);
    }
}

void ResultsTabStrip::resizeEvent(QResizeEvent*) {
    setOffset(m_offset);
    applyReveal();
}

void ResultsTabStrip::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    if (step == 0 || !hasListButton()) {
        event->ignore();
        return;
    }
    // The user scrolls now: a tab revealed earlier no longer holds the row in place.
    m_reveal.reset();
    setOffset(m_offset - step);
    event->accept();
}

void ResultsTabStrip::mousePressEvent(QMouseEvent* event) {
    m_pressed.reset();
    m_buttonPressed = false;
    if (event->button() != Qt::LeftButton) return;
    if (listButtonRect().contains(event->position().toPoint())) {
        m_buttonPressed = true;
        return;
    }
    if (const auto index = indexAt(event->position().toPoint())) m_pressed = tagAt(*index);
}

void ResultsTabStrip::mouseReleaseEvent(QMouseEvent* event) {
    const auto pressed = m_pressed;
    m_pressed.reset();
    const bool buttonPressed = std::exchange(m_buttonPressed, false);
    if (buttonPressed && event->button() == Qt::LeftButton &&
        listButtonRect().contains(event->position().toPoint())) {
        openList();
        return;
    }
    if (!pressed || event->button() != Qt::LeftButton) return;
    const auto index = indexAt(event->position().toPoint());
    if (!index || tagAt(*index) != *pressed) return;
    Q_EMIT tabClicked(*pressed);
}

void ResultsTabStrip::step(int by) {
    const int n = count();
    if (n == 0) return;
    const auto here = indexOf(m_current);
    const int from = here ? *here : (by > 0 ? -1 : n);
    choose(std::clamp(from + by, 0, n - 1));
}

void ResultsTabStrip::choose(int index) {
    const int tag = tagAt(index);
    Q_EMIT tabClicked(tag);
    // The pane leaves a tab that was selected already where it is; the keys want it in sight.
    reveal(tag);
}

ResultsTabList* ResultsTabStrip::openedList() const {
    return m_list.data();
}

void ResultsTabStrip::openList() {
    if (m_list || count() == 0) return;
    QPointer<ResultsTabStrip> self(this);
    m_list = new ResultsTabList(
        tabs(), m_current,
        [self](int tag) {
            if (!self) return;
            if (const auto index = self->indexOf(tag)) self->choose(*index);
        },
        this);
    connect(m_list, &QObject::destroyed, this, [this] { update(); });
    // Under the button, its right edge on the row's, kept on the screen.
    const QRect anchor = hasListButton() ? listButtonRect() : rect();
    QPoint place = mapToGlobal(QPoint(anchor.right() + 1 - m_list->width(), height()));
    if (const QScreen* s = screen()) {
        const QRect room = s->availableGeometry();
        place.setX(
            std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - m_list->width())));
        if (place.y() + m_list->height() > room.bottom() + 1)
            place.setY(mapToGlobal(QPoint(0, 0)).y() - m_list->height());
    }
    m_list->move(place);
    m_list->show();
    m_list->filterField()->setFocus(Qt::PopupFocusReason);
    update();
}

bool ResultsTabStrip::event(QEvent* event) {
    // Ctrl+PgUp/PgDn switch the editor's tabs elsewhere; on the focused row they switch its tabs.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::ControlModifier && (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (listButtonRect().contains(help->pos()))
            QToolTip::showText(help->globalPos(), u"Go to a tab (Alt+Down on the tabs)"_s, this,
                               listButtonRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void ResultsTabStrip::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Left:
            step(-1);
            return;
        case Qt::Key_Right:
            step(1);
            return;
        case Qt::Key_Home:
            if (count() > 0) choose(0);
            return;
        case Qt::Key_End:
            if (count() > 0) choose(count() - 1);
            return;
        default:
            break;
        }
    } else if (mods == Qt::ControlModifier && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        step(key == Qt::Key_PageUp ? -1 : 1);
        return;
    } else if (mods == Qt::AltModifier && key == Qt::Key_Down) {
        openList();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ResultsTabStrip::focusInEvent(QFocusEvent* event) {
    if (m_current != noTab) reveal(m_current);
    update();
    QWidget::focusInEvent(event);
}

void ResultsTabStrip::focusOutEvent(QFocusEvent* event) {
    update();
    QWidget::focusOutEvent(event);
}

void ResultsTabStrip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) remeasure();
    QWidget::changeEvent(event);
}

} // namespace orvek
