#include "StudioUI/Settings/SettingsWindow.h"

#include "StudioUI/Settings/CodeAnalysisSettingsPane.h"
#include "StudioUI/Settings/EditorSettingsPane.h"
#include "StudioUI/Settings/FormattingProfilesPane.h"
#include "StudioUI/Settings/GeneralSettingsPane.h"
#include "StudioUI/Settings/HighlightRulesPane.h"
#include "StudioUI/Settings/KeyboardSettingsPane.h"
#include "StudioUI/Settings/SettingsFiles.h"
#include "StudioUI/Settings/SettingsText.h"
#include "StudioUI/Settings/SnippetSettingsPane.h"
#include "ToolsUI/AI/AISettingsView.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

struct TabInfo {
    SettingsPane pane;
    const char* title;
    const char* icon; // freedesktop icon name
};

constexpr std::array<TabInfo, 8> tabInfo{{
    {SettingsPane::general, QT_TRANSLATE_NOOP("SettingsWindow", "General"), "preferences-system"},
    {SettingsPane::highlighting, QT_TRANSLATE_NOOP("SettingsWindow", "Highlighting"),
     "applications-graphics"},
    {SettingsPane::editor, QT_TRANSLATE_NOOP("SettingsWindow", "Editor"), "text-x-script"},
    {SettingsPane::formatting, QT_TRANSLATE_NOOP("SettingsWindow", "Formatting"), "format-justify-left"},
    {SettingsPane::snippets, QT_TRANSLATE_NOOP("SettingsWindow", "Snippets"), "insert-text"},
    {SettingsPane::keyboard, QT_TRANSLATE_NOOP("SettingsWindow", "Keyboard"), "input-keyboard"},
    {SettingsPane::codeAnalysis, QT_TRANSLATE_NOOP("SettingsWindow", "Code Analysis"), "checkbox"},
    {SettingsPane::ai, QT_TRANSLATE_NOOP("SettingsWindow", "AI"), "dialog-information"},
}};

// The code analysis settings over their store; a window made without one shows an empty pane.
QWidget* codeAnalysisPane(const SettingsServices& services) {
    if (!services.codeAnalysis) return new QWidget;
    return new CodeAnalysisSettingsPane(
        AnalysisSettingsAccess{services.codeAnalysis, services.analysisChanged, services.desktop});
}

// The assistant's settings in a scrolling area: the pane is taller than the window. A window
// made without the assistant's settings shows an empty pane.
QWidget* assistantPane(AIAssistantSettings* settings) {
    if (!settings) return new QWidget;
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new AISettingsView(*settings));
    return scroll;
}

// A control whose value the wheel would change. Scroll bars are sliders too, and the one thing
// the wheel should turn.
bool turnsWithTheWheel(QObject* object) {
    return qobject_cast<QComboBox*>(object) || qobject_cast<QAbstractSpinBox*>(object) ||
           (qobject_cast<QAbstractSlider*>(object) && !object->inherits("QScrollBar"));
}

// A wheel turn would otherwise hand the control the focus on its way in, and with it the turn.
void keepTheWheelOff(QWidget* control) {
    if (turnsWithTheWheel(control) && (control->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

} // namespace

QString SettingsWindow::title(SettingsPane pane) {
    return QCoreApplication::translate("SettingsWindow", tabInfo[size_t(pane)].title);
}

SettingsWindow::SettingsWindow(SettingsServices services, SettingsNavigation& navigation, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setWindowTitle(tr("Settings"));
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);

    for (const TabInfo& info : tabInfo) {
        QWidget* content = nullptr;
        switch (info.pane) {
        case SettingsPane::general:
            content = new GeneralSettingsPane(m_services);
            break;
        case SettingsPane::highlighting:
            content = new HighlightRulesPane(*m_services.defaults);
            break;
        case SettingsPane::editor:
            content = new EditorSettingsPane(m_services);
            break;
        case SettingsPane::formatting:
            content = new FormattingProfilesPane(
                *m_services.formatProfiles,
                [this] { FormatProfileFiles::importProfile(*m_services.formatProfiles, this); },
                [this](const QString& id) {
                    FormatProfileFiles::exportProfile(*m_services.formatProfiles, id, this);
                });
            break;
        case SettingsPane::snippets:
            content = new SnippetSettingsPane(m_services.supportDirectory, m_services.time,
                                              m_services.snippetSaves);
            break;
        case SettingsPane::keyboard:
            content = new KeyboardSettingsPane(
                *m_services.keymaps, [this] { KeymapFiles::importKeymap(*m_services.keymaps, this); },
                [this] { KeymapFiles::exportKeymap(*m_services.keymaps, this); });
            break;
        case SettingsPane::codeAnalysis:
            content = codeAnalysisPane(m_services);
            break;
        case SettingsPane::ai:
            content = assistantPane(m_services.assistant);
            break;
        }
        content->setObjectName(u"pane"_s + QString::number(int(info.pane)));
        // The fixed area gives the window its size; shorter content sits at the top.
        auto* area = new QWidget;
        area->setFixedSize(860, 600);
        auto* areaLayout = new QVBoxLayout(area);
        areaLayout->setContentsMargins(0, 0, 0, 0);
        areaLayout->addWidget(content, 1);
        m_tabs->addTab(area, QIcon::fromTheme(QString::fromLatin1(info.icon)), title(info.pane));
    }

    m_tabs->setCurrentIndex(int(navigation.pane()));
    connect(m_tabs, &QTabWidget::currentChanged, &navigation,
            [&navigation](int index) { navigation.setPane(SettingsPane(index)); });
    connect(&navigation, &SettingsNavigation::paneChanged, this,
            [this](SettingsPane pane) { m_tabs->setCurrentIndex(int(pane)); });

    auto* closing = new QShortcut(QKeySequence::Close, this, this, &QWidget::close);
    closing->setContext(Qt::WindowShortcut);
    // Every wheel turn in the application passes here first while the window lives, so that rows a
    // pane adds later (highlight rules, aliases) are covered as well as those built now.
    qApp->installEventFilter(this);
    for (QWidget* control : findChildren<QWidget*>())
        keepTheWheelOff(control);
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish) return false;
    if (!watched->isWidgetType() || !turnsWithTheWheel(watched)) return false;
    auto* control = static_cast<QWidget*>(watched);
    if (!isAncestorOf(control)) return false;
    if (type == QEvent::Polish) {
        keepTheWheelOff(control); // a row a pane adds later
        return false;
    }
    if (control->hasFocus()) return false;
    // Hand the turn to the page that holds the control: it scrolls, the setting stays.
    QAbstractScrollArea* page = nullptr;
    for (QWidget* w = control->parentWidget(); w && w != this && !page; w = w->parentWidget())
        page = qobject_cast<QAbstractScrollArea*>(w);
    if (page) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* viewport = page->viewport();
        QWheelEvent passed(viewport->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                           wheel->phase(), wheel->inverted(), wheel->source(), wheel->pointingDevice());
        QApplication::sendEvent(viewport, &passed);
    }
    return true;
}

void SettingsWindow::keyPressEvent(QKeyEvent* event) {
    // Escape reaches the window only when no field, list editor or popup took it for itself.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* SettingsWindow::pane(SettingsPane pane) const {
    return m_tabs->widget(int(pane))->findChild<QWidget*>(u"pane"_s + QString::number(int(pane)));
}

} // namespace orvek
