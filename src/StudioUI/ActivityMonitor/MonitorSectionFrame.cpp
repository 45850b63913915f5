/*
 * Builds a collapsible section and keeps its widgets in step with two sources: the status passed
 * to present() and the set of open keys in the shared view state. A click on the title only edits
 * that set and calls touch(); the arrow and the body change at the next present(), which ends in
 * follow(). What the body holds and whether it is open are separate, so a closed section still
 * takes in new counts and notices.
 */
#include "StudioUI/ActivityMonitor/MonitorSectionFrame.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/SymbolLabel.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <charconv>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// "%lld": plain digits, no grouping, whatever the locale.
QString sectionCountText(qint64 count) {
    // The longest value, the lowest qint64, takes 20 characters with its sign, so 24 are enough.
    // to_chars writes no terminator; the length comes from the end pointer.
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), count);
    return QString::fromLatin1(digits.data(), written.ptr - digits.data());
}

} // namespace

MonitorSectionFrame::MonitorSectionFrame(QString key, const QString& title, QWidget* content,
                                         MonitorViewState& state, QWidget* parent)
    : QWidget(parent)
    , m_key(std::move(key))
    , m_state(state)
    , m_content(content) {
    // Uses the member, as the parameter `key` has been moved from.
    setObjectName(u"monitorSection-"_s + m_key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* label = new QHBoxLayout;
    label->setSpacing(6);
    m_disclosure = new QToolButton(this);
    m_disclosure->setObjectName(u"sectionDisclosure"_s);
    m_disclosure->setText(title);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont headline = m_disclosure->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.08);
    m_disclosure->setFont(headline);
    m_disclosure->setAccessibleName(title);
    label->addWidget(m_disclosure, 0, Qt::AlignVCenter);
    m_count = new QLabel(sectionCountText(0), this);
    m_count->setObjectName(u"sectionCount"_s);
    QFont caption = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    caption.setPointSizeF(font().pointSizeF() * 0.85);
    m_count->setFont(caption);
    label->addWidget(m_count, 0, Qt::AlignVCenter);
    label->addStretch(1);
    column->addLayout(label);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(18, 0, 0, 0);
    body->setSpacing(6);
    // The notices stand 8 pixels clear of everything around them; the symbol label keeps its own
    // margins for the symbol.
    const auto padded = [this, body](SymbolLabel* label) {
        // The pad, not the label, is what present() shows and hides, so the margins disappear
        // together with the notice.
        auto* pad = new QWidget(m_body);
        auto* around = new QHBoxLayout(pad);
        around->setContentsMargins(8, 8, 8, 8);
        around->addWidget(label);
        around->addStretch(1);
        body->addWidget(pad);
        return pad;
    };
    m_permission = new SymbolLabel(u"lock"_s, permissionText());
    m_permission->setObjectName(u"sectionPermission"_s);
    m_permission->setToolTip(permissionHelp());
    m_permissionPad = padded(m_permission);
    m_failure = new SymbolLabel(u"exclamationmark.triangle.fill"_s, QString());
    m_failure->setObjectName(u"sectionFailure"_s);
    m_failure->setWordWrap(true);
    // The text comes from the status and is shown literally, even if it contains something that
    // looks like markup.
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_failurePad = padded(m_failure);
    // The content may be null; the frame then shows only its title row and notices. Otherwise it
    // becomes a child of the body and is destroyed with it.
    if (m_content) {
        m_content->setParent(m_body);
        body->addWidget(m_content);
    }
    column->addWidget(m_body);

    connect(m_disclosure, &QToolButton::clicked, this, [this] {
        if (m_state.expanded.contains(m_key))
            m_state.expanded.remove(m_key);
        else
            m_state.expanded.insert(m_key);
        // Nothing is redrawn here: whoever listens to the state's change has to call present() for
        // the click to show.
        m_state.touch();
    });
    paintLabels();
    // Brings the new widgets into a defined state: count 0, both notices hidden, the body open or
    // closed as the state already says.
    present(0, std::nullopt);
}

bool MonitorSectionFrame::isOpen() const {
    return m_state.expanded.contains(m_key);
}

void MonitorSectionFrame::present(qint64 count,
                                  const std::optional<ActivityMonitorModel::SectionStatus>& status) {
    const QString text = sectionCountText(count);
    if (m_count->text() != text) m_count->setText(text);
    using Kind = ActivityMonitorModel::SectionStatus::Kind;
    // A status has one kind, so at most one of the two notices shows; without a status neither
    // does and the content is visible.
    const bool permission = status && status->kind == Kind::needsPermission;
    const bool failed = status && status->kind == Kind::failed;
    // isHidden() tells the widget's own setting even inside a closed body, where isVisible() would
    // be false for everything. Comparing first avoids setting a visibility that already holds.
    if (!m_permissionPad->isHidden() != permission) m_permissionPad->setVisible(permission);
    if (!m_failurePad->isHidden() != failed) m_failurePad->setVisible(failed);
    if (failed && m_failure->text() != status->text) m_failure->setText(status->text);
    // While the section can't be read its rows aren't shown.
    if (m_content && !m_content->isHidden() == (permission || failed))
        m_content->setVisible(!permission && !failed);
    follow();
}

void MonitorSectionFrame::follow() {
    const bool open = isOpen();
    m_disclosure->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    // Only the body as a whole is switched, so opening it reveals whatever present() last chose
    // inside.
    if (!m_body->isHidden() != open) m_body->setVisible(open);
}

void MonitorSectionFrame::paintLabels() {
    const QPalette p = palette();
    // Starts from the label's own palette and replaces one colour, leaving the other roles as they
    // were.
    QPalette secondary = m_count->palette();
    secondary.setColor(QPalette::WindowText, ExplorerColors::secondary(p));
    m_count->setPalette(secondary);
    m_permission->setPalette(secondary);
    QPalette orange = m_failure->palette();
    orange.setColor(QPalette::WindowText, ExplorerColors::hue(ExplorerColors::Hue::orange, p));
    m_failure->setPalette(orange);
}

void MonitorSectionFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The labels hold colours computed from the old palette, so a theme change has to compute them
    // again.
    if (event->type() == QEvent::PaletteChange && m_count) paintLabels();
}

} // namespace orvek
