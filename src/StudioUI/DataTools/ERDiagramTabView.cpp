/*
 * Shows one ER tab: a header of controls above a borrowed diagram area with loading, error and
 * empty overlays. Data goes round in a loop: canvas events and header controls change the model,
 * the model's signals come back, and the view then pushes a fresh state to the area and updates
 * the header and overlays. The view holds model, tab and area weakly, because each can go before
 * it does. Loading runs as a coroutine that checks what is still alive after each wait. On
 * closing, the view returns the area to the registry unless a newer view has taken it.
 */
#include "StudioUI/DataTools/ERDiagramTabView.h"

#include "AppLogic/DataTools/ERDiagramModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Diagrams/ERDiagramController.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/DataTools/ERDiagramControllers.h"
#include "StudioUI/DataTools/ERDiagramHost.h"

#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qcoro/qcorotask.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QToolButton* toolButton(const QString& text, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// The rounded box the load error sits in, over the diagram.
class ErrorBox : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // A 1-pixel pen is centred on its path, so the outline is drawn half a pixel inside the edge.
    // For a box 100 wide it runs from 0.5 to 99.5, and the stroke covers whole pixels without
    // being clipped.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1));
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

// The order matters: the widgets exist before the signals that refresh them are connected, and the
// first load starts last, so nothing it reports is missed. The controller may be null; the code
// that uses it checks for that.
ERDiagramTabView::ERDiagramTabView(ERDiagramHost& host, ERDiagramModel& diagram, EditorTabModel& tab,
                                   ERDiagramController* controller, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_diagram(&diagram)
    , m_tab(&tab)
    , m_controller(controller) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(Divider::plain(this));
    column->addWidget(makeArea(), 1);

    for (auto signal :
         {&ERDiagramModel::modelChanged, &ERDiagramModel::framesChanged, &ERDiagramModel::expandedChanged,
          &ERDiagramModel::hoveredChanged, &ERDiagramModel::selectedTableChanged})
        connect(&diagram, signal, this, [this] { pushState(); });
    for (auto signal : {&ERDiagramModel::modelChanged, &ERDiagramModel::isLoadingChanged,
                        &ERDiagramModel::errorChanged, &ERDiagramModel::scopeChanged})
        connect(&diagram, signal, this, [this] { refreshChrome(); });
    // Whoever changes the scope (the depth box among them) keeps the tab's title in step.
    connect(&diagram, &ERDiagramModel::scopeChanged, this, [this] {
        if (m_tab && m_diagram) m_tab->setTitle(m_diagram->title());
    });
    // A tab shown before already has its model and will send no signal for it, so the state is
    // pushed once by hand. With no model yet this does nothing.
    pushState();
    refreshChrome();
    refreshIcons();
    start();
}

EditorTabModel* ERDiagramTabView::tab() const {
    return m_tab;
}

// The area has to leave before the base destructor runs, which deletes the child widgets and with
// them whatever still sits under m_area. Comparing the parent tells whether the area is still
// here: a newer view's makeArea() has already moved it under its own widget.
ERDiagramTabView::~ERDiagramTabView() {
    // Only while it is still ours: a view built meanwhile for the same tab may have taken it.
    if (m_controller && m_controller->parentWidget() == m_area) {
        m_controller->removeEventFilter(this);
        m_controller->viewport()->removeEventFilter(this);
        ERDiagramControllers::handBack(m_controller);
    }
}

QWidget* ERDiagramTabView::makeHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);

    m_counts = new QLabel(header);
    m_counts->setForegroundRole(QPalette::PlaceholderText);
    row->addWidget(m_counts);

    m_depth = new QSpinBox(header);
    m_depth->setRange(1, 3);
    m_depth->setSingleStep(1);
    m_depth->setPrefix(u"Depth "_s);
    m_depth->setToolTip(u"How many foreign keys away from the table to show"_s);
    // The new depth goes to the model only. The header and the tab title follow from the model's
    // scopeChanged, so a depth set from elsewhere takes the same path.
    connect(m_depth, &QSpinBox::valueChanged, this, [this](int value) {
        if (m_diagram) m_diagram->setDepth(value);
    });
    row->addWidget(m_depth);
    row->addStretch(1);

    auto* zoom = new QWidget(header);
    auto* zoomRow = new QHBoxLayout(zoom);
    zoomRow->setContentsMargins(0, 0, 0, 0);
    zoomRow->setSpacing(0);
    m_zoomOut = toolButton(u"\u2212"_s, u"Zoom out"_s, zoom);
    m_zoomFit = toolButton(u"100%"_s, u"Fit the whole diagram"_s, zoom);
    m_zoomFit->setMinimumWidth(48);
    m_zoomIn = toolButton(u"+"_s, u"Zoom in"_s, zoom);
    for (QToolButton* b : {m_zoomOut, m_zoomFit, m_zoomIn})
        zoomRow->addWidget(b);
    connect(m_zoomOut, &QToolButton::clicked, this, [this] {
        // The two zoom factors are reciprocals: 0.8 × 1.25 = 1, so one step out and one step in
        // cancel out. The percentage is read back from the area afterwards instead of being
        // computed here.
        if (m_controller) m_controller->zoomBy(0.8);
        refreshZoom();
    });
    connect(m_zoomFit, &QToolButton::clicked, this, [this] {
        if (m_controller) m_controller->zoomToFit();
        refreshZoom();
    });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] {
        if (m_controller) m_controller->zoomBy(1.25);
        refreshZoom();
    });
    row->addWidget(zoom);

    m_reset =
        toolButton(u"Reset Layout"_s, u"Forget where boxes were dragged and lay them out again"_s, header);
    connect(m_reset, &QToolButton::clicked, this, [this] {
        if (m_diagram) m_diagram->resetLayout();
    });
    row->addWidget(m_reset);

    m_export = toolButton(u"Export"_s, u"Save the whole diagram as an image"_s, header);
    m_export->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(m_export);
    connect(exportMenu->addAction(u"PNG Image\u2026"_s), &QAction::triggered, this,
            [this] { exportDiagram(true); });
    connect(exportMenu->addAction(u"SVG Image\u2026"_s), &QAction::triggered, this,
            [this] { exportDiagram(false); });
    m_export->setMenu(exportMenu);
    row->addWidget(m_export);

    m_reload = toolButton(QString(), u"Read the tables again"_s, header);
    m_reload->setAccessibleName(u"Reload"_s);
    connect(m_reload, &QToolButton::clicked, this, [this] { reload(); });
    row->addWidget(m_reload);
    return header;
}

// The diagram and the three overlays share grid cell (0, 0), so they lie on top of each other.
// refreshChrome() decides which overlays are visible and in what order they stack.
QWidget* ERDiagramTabView::makeArea() {
    m_area = new QWidget(this);
    auto* grid = new QGridLayout(m_area);
    grid->setContentsMargins(0, 0, 0, 0);
    if (m_controller) {
        // Borrowed from the registry, perhaps from a view of this tab in the other group.
        m_controller->setParent(m_area);
        grid->addWidget(m_controller, 0, 0);
        // Changing a widget's parent hides it, and the registry keeps its areas hidden, so it must
        // be shown explicitly.
        m_controller->show();
        // A scroll area gets its wheel events at the viewport, so the filter goes there and not on
        // the area itself.
        m_controller->viewport()->installEventFilter(this);
    }

    m_loading = new QWidget(m_area);
    auto* loadingColumn = new QVBoxLayout(m_loading);
    auto* spinner = new QProgressBar(m_loading);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* loadingText = new QLabel(u"Reading tables\u2026"_s, m_loading);
    loadingText->setForegroundRole(QPalette::PlaceholderText);
    loadingColumn->addWidget(loadingText, 0, Qt::AlignHCenter);
    grid->addWidget(m_loading, 0, 0, Qt::AlignCenter);

    m_errorBox = new ErrorBox(m_area);
    auto* errorColumn = new QVBoxLayout(m_errorBox);
    errorColumn->setContentsMargins(16, 12, 16, 12);
    errorColumn->setSpacing(8);
    auto* errorLine = new QHBoxLayout();
    errorLine->setSpacing(6);
    m_errorIcon = new QLabel(m_errorBox);
    errorLine->addWidget(m_errorIcon, 0, Qt::AlignTop);
    m_errorText = new QLabel(m_errorBox);
    // Error text may contain angle brackets; as plain text they are shown and not read as markup.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    m_errorText->setMaximumWidth(420);
    errorLine->addWidget(m_errorText, 1);
    errorColumn->addLayout(errorLine);
    m_tryAgain = new QPushButton(u"Try Again"_s, m_errorBox);
    connect(m_tryAgain, &QPushButton::clicked, this, [this] { reload(); });
    errorColumn->addWidget(m_tryAgain, 0, Qt::AlignHCenter);
    grid->addWidget(m_errorBox, 0, 0, Qt::AlignCenter);

    m_empty = new QLabel(u"No tables to show."_s, m_area);
    m_empty->setForegroundRole(QPalette::PlaceholderText);
    grid->addWidget(m_empty, 0, 0, Qt::AlignCenter);
    return m_area;
}

// Makes this view the receiver of the canvas events. The disconnects name no receiver, so they
// drop every connection to these six signals, whoever made it; another listener on them would be
// cut off by the next view built.
void ERDiagramTabView::install() {
    if (!m_controller) return;
    ERDiagramCanvas* canvas = m_controller->canvas();
    QPointer<ERDiagramModel> diagram = m_diagram;
    // The canvas is the tab's and outlives this view; a view built meanwhile for the same tab takes
    // its events over from the one still closing, so the canvas reports to the newest view alone.
    disconnect(canvas, &ERDiagramCanvas::tableMoved, nullptr, nullptr);
    disconnect(canvas, &ERDiagramCanvas::hoverChanged, nullptr, nullptr);
    disconnect(canvas, &ERDiagramCanvas::selectionRequested, nullptr, nullptr);
    disconnect(canvas, &ERDiagramCanvas::expandToggled, nullptr, nullptr);
    disconnect(canvas, &ERDiagramCanvas::tableDoubleClicked, nullptr, nullptr);
    disconnect(canvas, &ERDiagramCanvas::tableMenuRequested, nullptr, nullptr);
    // The connections end with this view because it is their context object, while the canvas
    // lives on. The lambdas that only change the model capture it weakly and do not touch the
    // view.
    connect(canvas, &ERDiagramCanvas::tableMoved, this, [diagram](const QString& table, ERPoint point) {
        if (diagram) diagram->move(table, point);
    });
    connect(canvas, &ERDiagramCanvas::hoverChanged, this, [diagram](const std::optional<QString>& id) {
        if (diagram) diagram->setHovered(id);
    });
    connect(canvas, &ERDiagramCanvas::selectionRequested, this, [diagram](const std::optional<QString>& id) {
        if (diagram) diagram->setSelectedTable(id);
    });
    connect(canvas, &ERDiagramCanvas::expandToggled, this, [diagram](const QString& table) {
        if (diagram) diagram->toggleExpanded(table);
    });
    connect(canvas, &ERDiagramCanvas::tableDoubleClicked, this, [this](const QString& table) {
        // This signal carries no position, so the menu opens at the mouse pointer. popup() returns
        // at once, and a null menu shows nothing.
        if (QMenu* menu = tableMenu(table, true)) menu->popup(QCursor::pos());
    });
    connect(canvas, &ERDiagramCanvas::tableMenuRequested, this, [this](const QString& table, QPoint global) {
        if (QMenu* menu = tableMenu(table, false)) menu->popup(global);
    });
}

void ERDiagramTabView::start() {
    install();
    if (!m_diagram || m_diagram->model()) {
        // Loaded while an earlier view of the tab showed: the area kept its zoom and scroll.
        refreshZoom();
        return;
    }
    // The view is passed as a parameter and not captured: parameters are copied into the
    // coroutine's frame, while the captures of this temporary lambda would be gone after the first
    // suspension.
    [](QPointer<ERDiagramTabView> self) -> QCoro::Task<> {
        QPointer<ERDiagramModel> diagram = self->m_diagram;
        QCoro::Task<> loading = diagram->load();
        co_await std::move(loading);
        // The tab may have been closed during the load, taking the view or the model with it, so
        // both are checked before they are used again.
        if (!self || !diagram) co_return;
        if (self->m_tab) self->m_tab->setTitle(diagram->title());
        // After the canvas has taken the new size.
        QTimer::singleShot(0, self.data(), [self] {
            if (!self) return;
            if (self->m_controller) self->m_controller->zoomToFit();
            self->refreshZoom();
        });
    }(QPointer<ERDiagramTabView>(this));
}

// A request during a running load is dropped, which keeps two reloads from overlapping. The
// coroutine holds only the model; the view learns of the result through the model's signals.
// Unlike the first load, this one does not fit the zoom, so the user's zoom is left alone.
void ERDiagramTabView::reload() {
    if (!m_diagram || m_diagram->isLoading()) return;
    [](QPointer<ERDiagramModel> diagram) -> QCoro::Task<> {
        QCoro::Task<> loading = diagram->load();
        co_await std::move(loading);
    }(m_diagram);
}

// Sends the whole state each time, even for a mere hover change, so the canvas never has to merge
// partial updates. Until there is a model, the area keeps what it last had.
void ERDiagramTabView::pushState() {
    if (!m_controller || !m_diagram || !m_diagram->model()) return;
    ERDiagramState state;
    state.model = *m_diagram->model();
    state.frames = m_diagram->frames();
    state.expanded = m_diagram->expanded();
    state.hovered = m_diagram->hovered();
    state.selected = m_diagram->selectedTable();
    state.highlighted = m_diagram->highlightedColumns();
    m_controller->setState(state);
}

// Derives every header control and overlay from the model's present state, so it can run after any
// signal, in any order and repeatedly.
void ERDiagramTabView::refreshChrome() {
    if (!m_diagram) return;
    const std::optional<ERModel>& model = m_diagram->model();
    m_counts->setVisible(model.has_value());
    if (model)
        m_counts->setText(QString::number(model->tables.size()) + u" tables \u00b7 "_s +
                          QString::number(model->relationships.size()) + u" relationships"_s);
    // The depth counts foreign keys away from one table, so the box is shown only for a scope
    // centred on a table.
    const bool centred = m_diagram->scope().kind == ERScope::Case::neighbourhood;
    m_depth->setVisible(centred);
    {
        // Without the blocker, setting the box would send its value straight back to the model.
        // That matters most when the box clamps: a depth of 5 would show as 3, and the 3 would
        // overwrite the 5.
        const QSignalBlocker quiet(m_depth);
        m_depth->setValue(m_diagram->depth());
    }
    m_export->setEnabled(model.has_value());
    m_reload->setEnabled(!m_diagram->isLoading());
    // The busy overlay is for the first load only. During a reload the old diagram stays visible,
    // and just the disabled reload button shows that work is going on.
    m_loading->setVisible(m_diagram->isLoading() && !model);
    m_errorBox->setVisible(m_diagram->error().has_value());
    m_errorText->setText(m_diagram->error().value_or(QString()));
    // Empty means loaded with no tables; before the first load there is no model and this stays
    // hidden.
    m_empty->setVisible(model && model->tables.empty());
    // Overlays over the diagram, the error over everything.
    m_loading->raise();
    m_empty->raise();
    m_errorBox->raise();
}

void ERDiagramTabView::refreshZoom() {
    // Rounded to the nearest percent: a zoom of 0.996 gives 99.6 and shows as 100%, where plain
    // truncation would show 99%. Without an area the last percentage stays.
    if (m_controller) m_zoomPercent = int(std::lround(m_controller->zoom() * 100));
    m_zoomFit->setText(QString::number(m_zoomPercent) + u'%');
}

// The colours are baked into the pixmaps, so they have to be made again whenever the palette
// changes. Setting the label's palette sends the change event to the label and not to this view,
// so changeEvent() does not call back into here endlessly.
void ERDiagramTabView::refreshIcons() {
    const QPalette& p = palette();
    m_reload->setIcon(ExplorerIcons::icon(u"arrow.clockwise"_s, p.color(QPalette::ButtonText)));
    m_errorIcon->setPixmap(ExplorerIcons::tinted(u"exclamationmark.triangle.fill"_s,
                                                 ExplorerColors::hue(ExplorerColors::Hue::orange, p), 16,
                                                 devicePixelRatioF()));
    QPalette errorPalette = m_errorText->palette();
    errorPalette.setColor(QPalette::WindowText, ExplorerColors::hue(ExplorerColors::Hue::orange, p));
    m_errorText->setPalette(errorPalette);
}

bool ERDiagramTabView::eventFilter(QObject* watched, QEvent* event) {
    // A Ctrl+wheel zoom ends in the area itself; the percentage follows once it has.
    if (m_controller && watched == m_controller->viewport() && event->type() == QEvent::Wheel &&
        (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier))
        QMetaObject::invokeMethod(
            this, [this] { refreshZoom(); }, Qt::QueuedConnection);
    // The wheel event is only observed, never consumed, so the viewport still gets it. As the
    // filter runs before the viewport does, reading the zoom directly would give the old value.
    return QWidget::eventFilter(watched, event);
}

void ERDiagramTabView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshIcons();
}

void ERDiagramTabView::setActionError(std::optional<QString> text) {
    m_actionError = std::move(text);
    // Setting an empty value only clears the stored error; a text also opens the alert.
    if (m_actionError) showActionError(*m_actionError);
}

void ERDiagramTabView::showActionError(QString text) {
    [](QPointer<ERDiagramTabView> self, QString text) -> QCoro::Task<> {
        ModalAlert alert;
        alert.text = u"Couldn't do that"_s;
        alert.informativeText = text;
        alert.buttons = {u"OK"_s};
        QCoro::Task<ModalAnswer> asking = Modal::sheet(alert, self->window());
        co_await std::move(asking);
        // The stored error lasts until the alert is dismissed. The view may have closed by then,
        // hence the check.
        if (self) self->m_actionError.reset();
    }(QPointer<ERDiagramTabView>(this), std::move(text));
}

QString ERDiagramTabView::exportName(const QString& database, bool png) {
    // One name in the chosen folder, whatever the database is called.
    QString name = database + u" ER diagram."_s + (png ? u"png"_s : u"svg"_s);
    // A slash would be taken as a folder separator, so the database "sales/eu" exported as PNG
    // becomes "sales-eu ER diagram.png".
    name.replace(u'/', u'-');
    return name;
}

// PNG is drawn by the canvas and so needs the area, while SVG comes from the model alone. Nothing
// is exported before the tables have been read.
void ERDiagramTabView::exportDiagram(bool png) {
    if (!m_diagram || !m_diagram->model()) return;
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.title = u"Export ER Diagram"_s;
    request.suggestedName = exportName(m_diagram->database(), png);
    request.nameFilters = {png ? u"PNG image (*.png)"_s : u"SVG image (*.svg)"_s};
    request.defaultSuffix = png ? u"png"_s : u"svg"_s;
    const QStringList chosen = Modal::choose(request, window());
    // An empty list means the user cancelled. The model is checked again because the tab could
    // have closed while the dialog was open.
    if (chosen.isEmpty() || !m_diagram) return;
    const QString path = chosen.front();
    std::optional<QByteArray> data;
    if (png) {
        if (m_controller) data = m_controller->canvas()->pngData(2);
    } else {
        data = m_diagram->svg().toUtf8();
    }
    const QString couldNot =
        u"The file \u201c"_s + QFileInfo(path).fileName() + u"\u201d couldn't be saved."_s;
    // With no image data there is no file error to quote, so the message stands alone and the
    // chosen file is not touched.
    if (!data) {
        setActionError(couldNot);
        return;
    }
    // Written aside and moved into place: a failure leaves the file that was there.
    QSaveFile file(path);
    // The steps stop at the first failure, and commit() runs only after a complete write. If 1000
    // of 1200 bytes were written, the sizes differ, commit() is skipped and the temporary file is
    // discarded when the object goes.
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit()) {
        setActionError(couldNot + u' ' + file.errorString());
        return;
    }
}

} // namespace orvek
