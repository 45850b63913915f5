#pragma once
// Text styles shared by the plan pane's widgets. Colours and fills go through palettes and
// painting rather than style sheets: a pane of many statements makes hundreds of these widgets,
// and a style sheet each would cost more than the rest of the pane.

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace orvek {

// The font at a share of its size, bold or not.
inline QFont scaled(QFont font, double factor, bool bold = false) {
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

// A label's (or any widget's) text in that colour.
inline void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

// A word-wrapped label that remembers its height for each width it was asked, for as long as its
// text and font stay: a column's layouts ask again on every pass, and a long text (a large plan's
// summary) takes long to lay out.
template <typename Base = QLabel>
class SteadyLabel : public Base {
public:
    using Base::Base;

    int heightForWidth(int width) const override {
        // Layouts ask at the width they have, not the one a capped label is given: the lines are
        // counted at the width the label will really have.
        width = std::min(width, Base::maximumWidth());
        if (Base::text() != m_text) {
            m_heights.clear();
            m_text = Base::text();
        }
        if (const auto known = m_heights.constFind(width); known != m_heights.cend()) return *known;
        const int height = Base::heightForWidth(width);
        if (m_heights.size() >= 16) m_heights.clear();
        m_heights.insert(width, height);
        return height;
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) m_heights.clear();
        Base::changeEvent(event);
    }

private:
    mutable QString m_text;
    mutable QHash<int, int> m_heights;
};

// The column of a widget capped in width (a section of at most 900 points, or the visible width,
// in a wider pane). A layout around the widget asks its height at the width the pane has, while
// the widget gets no more than its maximum width: its lines are counted at that width, or its last
// ones are cut.
class CappedColumnLayout : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    int heightForWidth(int width) const override { return QVBoxLayout::heightForWidth(capped(width)); }
    int minimumHeightForWidth(int width) const override {
        return QVBoxLayout::minimumHeightForWidth(capped(width));
    }

private:
    int capped(int width) const {
        const QWidget* w = parentWidget();
        return w ? std::min(width, w->maximumWidth()) : width;
    }
};

// A widget drawn over a rounded fill of its whole area.
template <typename Base>
class RoundedFill : public Base {
public:
    RoundedFill(QColor fill, double radius, QWidget* parent)
        : Base(parent)
        , m_fill(fill)
        , m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_fill);
            painter.drawRoundedRect(QRectF(this->rect()), m_radius, m_radius);
        }
        Base::paintEvent(event);
    }

private:
    QColor m_fill;
    double m_radius = 0;
};

} // namespace orvek
