/*
 * Builds a tool button with a drop-down of checkable rules and keeps both in step with a trace
 * model. A choice in the menu is passed to the model; refresh() then reads the model back and
 * rewrites the label, icon, counts and check marks, so the widget keeps no counts of its own. The
 * constructor fills the menu before its first refresh(), which needs the heading and the rule
 * items to exist.
 */
#include "StudioUI/Trace/NoiseMenu.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "ProfilerCore/NoiseRules.h"

#include <QAction>
#include <QEvent>
#include <QLocale>
#include <QMenu>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

NoiseMenu::NoiseMenu(TraceViewModel& model, QWidget* parent)
    : QToolButton(parent)
    , m_model(&model) {
    setAutoRaise(true); // drawn borderless
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(u"Connection resets, tool background queries, session setup and clean-up calls — hidden so "
               u"the trace shows real work"_s);

    m_menu = new QMenu(this);
    m_menu->setToolTipsVisible(true);
    m_heading = m_menu->addSection(u"Hidden by default — always counted, never dropped"_s);
    for (NoiseRule rule : NoiseRules::allCases) {
        // Created without text: refresh() writes the rule's name and count, so the constructor has
        // to end with a call to it.
        QAction* item = m_menu->addAction(QString());
        item->setCheckable(true);
        item->setToolTip(NoiseRules::help(rule));
        // Checked means hidden: checking hides the rule, unchecking shows it.
        connect(item, &QAction::triggered, this, [this, rule](bool checked) {
            // triggered fires for the user's clicks but not for setChecked(), so the check marks
            // set by refresh() don't come back here as changes to the model.
            if (m_model) m_model->setNoise(rule, !checked);
        });
        m_items[rule] = item;
    }
    m_menu->addSeparator();
    m_showEverything = m_menu->addAction(u"Show Everything"_s);
    connect(m_showEverything, &QAction::triggered, this, [this] {
        if (m_model) m_model->showAllNoise(true);
    });
    m_hideAll = m_menu->addAction(u"Hide All Noise"_s);
    connect(m_hideAll, &QAction::triggered, this, [this] {
        if (m_model) m_model->showAllNoise(false);
    });
    setMenu(m_menu);

    // The counts follow the capture: arriving events bump the revision, noise changes re-apply the view.
    connect(&model, &TraceViewModel::revisionChanged, this, &NoiseMenu::refresh);
    connect(&model, &TraceViewModel::storeChanged, this, &NoiseMenu::refresh);
    connect(&model, &TraceViewModel::setupChanged, this, &NoiseMenu::refresh);
    connect(m_menu, &QMenu::aboutToShow, this, &NoiseMenu::refresh);
    refresh();
}

QString NoiseMenu::label(qint64 hiddenCount) {
    if (hiddenCount < 1) return u"No noise hidden"_s;
    return u"Hiding "_s + QLocale().toString(qlonglong(hiddenCount)) + u" noise event"_s +
           (hiddenCount == 1 ? QString() : u"s"_s);
}

QString NoiseMenu::itemText(NoiseRule rule, qint64 count) {
    return u"Hide "_s + NoiseRules::title(rule) + u"  ("_s + QLocale().toString(qlonglong(count)) + u')';
}

QString NoiseMenu::symbol() const {
    // The limit of 1 is the one label() uses, so icon and text change together.
    return m_model && m_model->hiddenNoiseCount() >= 1 ? u"speaker.slash"_s : u"speaker.wave.2"_s;
}

void NoiseMenu::refresh() {
    if (!m_model) return;
    const QString text = label(m_model->hiddenNoiseCount());
    if (text != this->text()) setText(text);
    setIcon(ExplorerIcons::icon(symbol(), palette().color(QPalette::ButtonText)));
    // The menu is sized to its items; the section heading is wider than any of them.
    const QFontMetrics metrics(m_menu->font());
    // A heading 300 wide in a font 16 high gives a minimum of 300 + 2 * 16 = 332.
    m_menu->setMinimumWidth(metrics.horizontalAdvance(m_heading->text()) + 2 * metrics.height());
    const auto& counts = m_model->noiseCounts();
    for (auto& [rule, item] : m_items) {
        const auto found = counts.find(rule);
        // A rule with no entry in the counts is shown with "(0)".
        item->setText(itemText(rule, found == counts.end() ? 0 : found->second));
        item->setChecked(!m_model->isNoiseShown(rule));
    }
}

void NoiseMenu::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The icon is drawn in the palette's button text colour, so a new palette needs a new icon.
    if (event->type() == QEvent::PaletteChange) refresh();
}

} // namespace orvek
