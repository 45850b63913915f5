/*
 * Builds three stacked parts, a progress row, an error row and a message log, then shows, hides
 * and refills them as the run moves on. Callers push the whole picture through setState, which
 * decides what is visible, has fitLog size the log and hides the strip itself when nothing is
 * left. Colours are kept apart from state: restyle derives them from the palette at construction
 * and again on a palette change.
 */
#include "StudioUI/DatabaseMaintenance/RunStatus.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

RunStatus::RunStatus(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_busyRow = new QWidget(this);
    auto* busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->setSpacing(8);
    m_spinner = new QProgressBar(m_busyRow);
    m_spinner->setRange(0, 0); // indeterminate: the server hasn't reported progress yet
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 10);
    m_spinner->setAccessibleName(u"Working"_s);
    m_bar = new QProgressBar(m_busyRow);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setMaximumWidth(240);
    m_bar->setMinimumWidth(160);
    m_percent = new QLabel(m_busyRow);
    m_percent->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont)); // digits of equal width
    m_busy = new QLabel(m_busyRow);
    m_busy->setTextFormat(Qt::PlainText);
    busy->addWidget(m_spinner, 0, Qt::AlignVCenter);
    busy->addWidget(m_bar, 0, Qt::AlignVCenter);
    busy->addWidget(m_percent, 0, Qt::AlignVCenter);
    busy->addWidget(m_busy, 1, Qt::AlignVCenter);
    layout->addWidget(m_busyRow);

    m_errorRow = new QWidget(this);
    auto* error = new QHBoxLayout(m_errorRow);
    error->setContentsMargins(0, 0, 0, 0);
    error->setSpacing(6);
    m_errorIcon = new QLabel(m_errorRow);
    m_error = new QLabel(m_errorRow);
    m_error->setTextFormat(Qt::PlainText); // server texts never render as markup
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    error->addWidget(m_errorIcon, 0, Qt::AlignTop);
    error->addWidget(m_error, 1);
    layout->addWidget(m_errorRow);

    m_log = new QPlainTextEdit(this);
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->document()->setDocumentMargin(6);
    m_log->setAccessibleName(u"Server messages"_s);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    m_log->setFont(mono);
    layout->addWidget(m_log);

    // Both calls touch the widgets made above, so they come last; the empty state hides the rows,
    // the log and the strip.
    restyle();
    setState(std::nullopt, std::nullopt, {}, std::nullopt);
}

// Each call replaces the previous state: a step or error left out is hidden and its text emptied.
// Step, error and log are independent and can show together, but a percentage shows only beside a
// step.
void RunStatus::setState(const std::optional<QString>& busy, std::optional<int> percent,
                         const QStringList& log, const std::optional<QString>& error) {
    m_busyRow->setVisible(busy.has_value());
    // An absent, zero or negative percentage keeps the spinner; 1 switches to the bar, and 130 is
    // shown as 100%.
    const bool progress = percent && *percent >= 1;
    m_spinner->setVisible(busy && !progress);
    m_bar->setVisible(busy && progress);
    m_percent->setVisible(busy && progress);
    if (progress) {
        const int value = std::clamp(*percent, 0, 100);
        m_bar->setValue(value);
        m_percent->setText(QString::number(value) + u'%');
    }
    m_busy->setText(busy.value_or(QString()));

    m_errorRow->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));

    const QString text = log.join(u'\n');
    // Setting the text again would lose the reader's scroll position and selection, so an
    // unchanged log is left alone.
    if (m_log->toPlainText() != text) m_log->setPlainText(text);
    m_log->setVisible(!log.isEmpty());
    fitLog();
    QWidget::setVisible(busy || error || !log.isEmpty());
}

void RunStatus::fitLog() {
    // As tall as its lines, up to the limit; past it the box scrolls.
    const int lines = std::max(1, m_log->document()->blockCount());
    // The 12 is the document margin of 6 above and below. With a line spacing of 14, three lines
    // need 3 * 16 + 12 = 60 pixels; six would need 108 and get 90. Blocks are counted, not wrapped
    // rows.
    const int needed = lines * (m_log->fontMetrics().lineSpacing() + 2) + 12 + 2 * m_log->frameWidth();
    m_log->setFixedHeight(std::min(needed, logHeightLimit));
}

void RunStatus::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

// Sets palettes on children and not on this widget, so it doesn't raise the change event that
// calls it. The icon is a finished pixmap and has to be redrawn for new colours.
void RunStatus::restyle() {
    const QPalette p = palette();
    QPalette secondary = m_busy->palette();
    secondary.setColor(QPalette::WindowText, ExplorerColors::secondary(p));
    m_busy->setPalette(secondary);
    const QColor orange = ExplorerColors::hue(ExplorerColors::Hue::orange, p);
    m_errorIcon->setPixmap(
        ExplorerIcons::tinted(u"exclamationmark.triangle.fill"_s, orange, 14, devicePixelRatioF()));
    QPalette box = m_log->palette();
    QColor tint = ExplorerColors::secondary(p);
    QColor background = p.color(QPalette::Window);
    // The secondary colour at 8% over the window.
    background.setRgbF(background.redF() * 0.92 + tint.redF() * 0.08,
                       background.greenF() * 0.92 + tint.greenF() * 0.08,
                       background.blueF() * 0.92 + tint.blueF() * 0.08);
    // Base is the role a text edit fills its background with. A window channel of 1.0 and a
    // secondary one of 0.5 mix to 0.92 + 0.04 = 0.96.
    box.setColor(QPalette::Base, background);
    m_log->setPalette(box);
}

} // namespace orvek
