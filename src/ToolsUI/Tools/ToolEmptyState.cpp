#include "ToolsUI/Tools/ToolEmptyState.h"

#include "OrvekUI/Style/ExplorerIcons.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvek {

// The symbol, drawn at each paint in the tertiary tone of the palette of the moment.
class ToolEmptyState::Symbol : public QWidget {
public:
    Symbol(ToolEmptyState& owner, QWidget* parent)
        : QWidget(parent)
        , m_owner(owner) {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        ExplorerIcons::paint(painter, QRectF(rect()), m_owner.systemImage(),
                             ToolLabel::colour(ToolLabel::Tone::tertiary, palette()));
    }

private:
    ToolEmptyState& m_owner;
};

ToolEmptyState::ToolEmptyState(const QString& text, const QString& systemImage, QWidget* parent)
    : QWidget(parent)
    , m_symbol(systemImage) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addStretch(1);
    m_image = new Symbol(*this, this);
    column->addWidget(m_image, 0, Qt::AlignHCenter);
    m_text = new ToolLabel(text, ToolLabel::Tone::secondary, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignHCenter);
    m_text->setWordWrap(true);
    // The full width, centred by the label itself: a wrapped label placed by alignment gets its
    // narrow preferred width and one line's height, and loses the rest of its text.
    column->addWidget(m_text);
    column->addStretch(1);
}

QString ToolEmptyState::text() const {
    return m_text->text();
}

void ToolEmptyState::setText(const QString& text) {
    m_text->setText(text);
}

void ToolEmptyState::setSystemImage(const QString& symbol) {
    m_symbol = symbol;
    m_image->update();
}

} // namespace orvek
