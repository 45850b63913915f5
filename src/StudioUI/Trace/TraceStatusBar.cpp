#include "StudioUI/Trace/TraceStatusBar.h"

#include "AppLogic/Trace/TraceViewModel.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/TextContrast.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

const QString statusFilePrefix = u"Trace files: "_s;

// One status text at its natural width, never cut or wrapped, in the colour its words call for.
class TraceStatusItem : public QLabel {
public:
    TraceStatusItem(const QString& text, QWidget* parent)
        : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Looked up at every paint, so the colour follows the text and the theme of the moment.
        QPainter painter(this);
        painter.setPen(TraceStatusBar::itemColour(text(), palette()));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

// The trace files' item: the one that gives way, cut in the middle, with the whole location as
// its tooltip and the copy menu.
class TraceStatusBar::FileItem : public QLabel {
public:
    FileItem(const QString& text, QWidget* parent)
        : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

    QString shown() const {
        return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    }
    QSize minimumSizeHint() const override {
        const QFontMetrics metrics = fontMetrics();
        return {qMin(metrics.horizontalAdvance(text()), metrics.horizontalAdvance(u"Trace files…"_s)),
                metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(ExplorerColors::secondary(palette()));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shown());
    }
};

TraceStatusBar::TraceStatusBar(TraceViewModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(ToolFonts::caption(font()));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 5, 12, 5);
    row->setSpacing(18);
    row->addStretch(1);

    connect(&model, &TraceViewModel::stateChanged, this, &TraceStatusBar::refresh);
    connect(&model, &TraceViewModel::statusChanged, this, &TraceStatusBar::refresh);
    connect(&model, &TraceViewModel::storeChanged, this, &TraceStatusBar::refresh);
    connect(&model, &TraceViewModel::revisionChanged, this, &TraceStatusBar::refresh);
    refresh();
}

TraceStatusBar::~TraceStatusBar() = default;

bool TraceStatusBar::isWarning(const QString& item) {
    return item.contains(u"lost"_s) || item.contains(u"dropped"_s) || item.startsWith(u"\u25A0 Stopped:"_s);
}

QColor TraceStatusBar::itemColour(const QString& item, const QPalette& palette) {
    if (!isWarning(item)) return ExplorerColors::secondary(palette);
    // The house orange, deepened where a light window would leave it faint.
    return TextContrast::readable(ExplorerColors::hue(ExplorerColors::Hue::orange, palette),
                                  palette.color(QPalette::WindowText),
                                  {palette.color(QPalette::Window), palette.color(QPalette::Base)});
}

QLabel* TraceStatusBar::fileItem() const {
    return m_fileIndex >= 0 ? m_items[m_fileIndex] : nullptr;
}

QString TraceStatusBar::fileItemShown() const {
    return m_fileIndex >= 0 ? static_cast<FileItem*>(m_items[m_fileIndex])->shown() : QString();
}

void TraceStatusBar::refresh() {
    if (m_model) showItems(m_model->statusItems(), m_model->fileLocation());
}

void TraceStatusBar::showItems(const QStringList& texts, const std::optional<QString>& location) {
    if (texts == m_texts && location == m_location) return;

    // The file item is the one naming the location the session reported; an empty location names
    // nothing (every text ends with it).
    int fileIndex = -1;
    if (location && !location->isEmpty())
        for (int i = 0; i < texts.size() && fileIndex < 0; ++i)
            if (texts[i].startsWith(statusFilePrefix) && texts[i].endsWith(*location)) fileIndex = i;

    auto* row = static_cast<QHBoxLayout*>(layout());
    if (texts.size() == m_texts.size() && fileIndex == m_fileIndex) {
        // The same items with new counts, the usual case while events arrive: the labels stay.
        for (int i = 0; i < texts.size(); ++i)
            if (m_items[i]->text() != texts[i]) m_items[i]->setText(texts[i]);
    } else {
        for (QLabel* item : std::as_const(m_items)) {
            row->removeWidget(item);
            item->hide();
            item->deleteLater(); // it may be the one whose menu is open
        }
        m_items.clear();
        for (int i = 0; i < texts.size(); ++i) {
            QLabel* item = nullptr;
            if (i == fileIndex) {
                auto* file = new FileItem(texts[i], this);
                connect(file, &QWidget::customContextMenuRequested, this,
                        [this, file](const QPoint& at) { openMenu(file, at); });
                item = file;
            } else {
                item = new TraceStatusItem(texts[i], this);
            }
            row->insertWidget(i, item, 0, Qt::AlignVCenter);
            item->show(); // now, not a turn later as the layout would
            m_items << item;
        }
    }
    if (fileIndex >= 0) m_items[fileIndex]->setToolTip(*location);
    m_texts = texts;
    m_location = location;
    m_fileIndex = fileIndex;
}

void TraceStatusBar::openMenu(QWidget* item, const QPoint& at) {
    if (!m_location || m_fileIndex < 0) return;
    if (m_menu) m_menu->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The location alone, as a path to paste elsewhere, not the item's words around it.
    const QString location = *m_location;
    menu->addAction(u"Copy Trace File Path"_s, this, [location] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(location);
    });
    m_menu = menu;
    menu->popup(item->mapToGlobal(at));
}

} // namespace orvek
