/*
 * Builds the banner row once, then keeps it in step with the tab: the connected dialect and
 * language signals all end in refresh(), which rewrites the text and takes visibility from
 * wanted(). The button handlers leave the widgets alone and change the tab's TabDialect instead.
 * Hub and tab are held through QPointer, so a click or signal that comes after either is gone does
 * nothing.
 */
#include "StudioUI/Tabs/DialectBanner.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "StudioUI/Hubs/EditorDialect.h"
#include "StudioUI/Hubs/EditorHub.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

bool DialectBanner::wanted(const EditorTabModel& tab) {
    return tab.language() == EditorLanguage::sql && tab.dialect().showsBanner();
}

DialectBanner::DialectBanner(EditorHub& hub, EditorTabModel& tab, QWidget* parent)
    : QWidget(parent)
    , m_hub(&hub)
    , m_tab(&tab) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    const QIcon info =
        QIcon::fromTheme(u"dialog-information"_s, style()->standardIcon(QStyle::SP_MessageBoxInformation));
    icon->setPixmap(info.pixmap(16, 16));
    row->addWidget(icon);
    m_text = new QLabel(this);
    row->addWidget(m_text);
    m_check = new QPushButton(u"Check as T-SQL anyway"_s, this);
    m_check->setFlat(true);
    m_check->setCursor(Qt::PointingHandCursor);
    QPalette link = m_check->palette();
    link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
    m_check->setPalette(link);
    row->addWidget(m_check);
    row->addStretch(1);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    // A tool button shows its icon alone by default and falls back to the text when the icon is
    // null, so the glyph appears only where the theme has no close icon.
    m_close->setText(u"✕"_s);
    m_close->setIcon(QIcon::fromTheme(u"window-close"_s));
    m_close->setToolTip(u"Hide this message (T-SQL checks stay off)"_s);
    m_close->setAccessibleName(u"Hide this message"_s);
    row->addWidget(m_close);

    connect(m_check, &QPushButton::clicked, this, [this] {
        if (!m_tab || !m_hub) return;
        m_tab->dialect().checkAsTSQL();
        // Has to follow checkAsTSQL(), as apply() reads the verdict that call changes and passes
        // it to the editor.
        m_hub->dialect().apply(*m_tab);
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        // No apply() here: dismissing hides the message and leaves the checks as they are.
        if (m_tab) m_tab->dialect().dismissBanner();
    });
    TabDialect& dialect = tab.dialect();
    for (auto signal :
         {&TabDialect::trackerChanged, &TabDialect::forcedTSQLChanged, &TabDialect::bannerDismissedChanged})
        connect(&dialect, signal, this, [this] { refresh(); });
    connect(&tab, &EditorTabModel::languageChanged, this, [this] { refresh(); });
    // The signals report later changes only, so the first text and visibility are set here.
    refresh();
}

void DialectBanner::refresh() {
    if (!m_tab) return;
    m_text->setText(m_tab->dialect().bannerText());
    setVisible(wanted(*m_tab));
}

void DialectBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor tint = palette().color(QPalette::PlaceholderText);
    tint.setAlphaF(0.1f);
    painter.fillRect(rect(), tint);
}

} // namespace orvek
