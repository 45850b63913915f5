#pragma once
// The execution-plan pane: the plans of a run or a plan file as statement diagrams, a foldable tree
// or a sortable operator table, with one selection shared by every mode and the details column,
// one zoom for every diagram, a legend, a comparison with the previous run and index suggestions.
// Every action that reaches beyond the pane goes back to its host through a callback; an absent
// callback hides its control.

#include "AppLogic/IndexCatalog/IndexAdviceProvider.h"
#include "OrvekUI/Plans/PlanDiagramCanvas.h"
#include "OrvekUI/Plans/PlanSelection.h"
#include "SQLKit/Advisor/PlanIndexAdvice.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QByteArrayList>
#include <QHash>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace orvek {

class IndexSuggestionsSection;
class PlanDiagramArea;
class PlanDiffView;
class PlanLegend;
class PlanNodeDetails;
class PlanOperatorTable;
class PlanScroller;
class PlanTreeView;

class PlanView : public QWidget {
    Q_OBJECT
public:
    enum class Mode { diagram, tree, operators };
    using Selection = PlanSelection;
    using ZoomCommand = PlanDiagramCanvas::ZoomCommand;

    // The operator table's columns; the sortable ones are its sort keys.
    enum class Column {
        step,
        name,
        object,
        costPercent,
        cpu,
        io,
        estimatedRows,
        actualRows,
        executions,
        elapsed
    };
    struct SortKey {
        Column column = Column::costPercent;
        bool descending = true;
        bool operator==(const SortKey&) const = default;
    };

    struct Inputs {
        std::vector<PlanDocument> documents;
        std::function<void(const PlanDocument&)> onSave;
        std::function<void()> onOpen;
        std::function<void(const QString&)> onOpenScript;
        Mode initialMode = Mode::diagram;
        QPointer<IndexAdviceProvider> indexAdvice;
        std::vector<PlanDocument> previous;
        std::function<void(const std::vector<PlanDocument>&)> onAskAI;
    };

    static constexpr double minZoom = 0.2;
    static constexpr double maxZoom = 3.0;
    static constexpr double zoomStep = 1.25;

    explicit PlanView(Inputs inputs, QWidget* parent = nullptr);
    // The results pane's form: documents and a save action.
    PlanView(std::vector<PlanDocument> documents, std::function<void(const PlanDocument&)> onSave,
             Mode initialMode = Mode::diagram, QWidget* parent = nullptr);
    ~PlanView() override;

    static QString label(Mode mode);
    static std::optional<Mode> mode(const QString& label);
    // The zoom after a command, kept within the limits; NaN gives the lower limit. Fit needs the
    // diagram sizes at 100 % and the viewport, and leaves the zoom as it is without them.
    static double zoomed(double zoom, const ZoomCommand& command, const std::vector<QSizeF>& sizes,
                         QSizeF viewport);
    // What Fit must leave room for besides each diagram: the height that stands above it in its
    // statement's box (title, text, summary, warnings, index suggestions) and the width the
    // column's margins and a scroll bar take.
    struct FitRoom {
        std::vector<double> above; // one per size
        double side = 24;
    };
    // Fit with that room: every diagram, with what stands above it, fits the area, each keeping at
    // least a third of the area's height for itself when what stands above it is taller.
    static double zoomed(double zoom, const ZoomCommand& command, const std::vector<QSizeF>& sizes,
                         QSizeF viewport, const FitRoom& room);
    // "125%": halves round away from zero.
    static QString percentText(double zoom);

    const std::vector<PlanDocument>& documents() const { return m_in.documents; }
    const std::vector<PlanDocument>& previous() const { return m_in.previous; }
    const PlanDocument* document(qint64 id) const;
    IndexAdviceProvider* adviceProvider() const { return m_in.indexAdvice; }
    const std::function<void(const QString&)>& onOpenScript() const { return m_in.onOpenScript; }
    const std::function<void(const PlanDocument&)>& onSave() const { return m_in.onSave; }

    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    const std::optional<Selection>& selected() const { return m_selected; }
    void setSelected(std::optional<Selection> selection);
    double zoom() const { return m_zoom; }
    void applyZoom(const ZoomCommand& command);
    QSizeF viewport() const { return m_viewport; }
    void setViewport(QSizeF size);
    const std::vector<SortKey>& operatorSort() const { return m_operatorSort; }
    void setOperatorSort(std::vector<SortKey> sort);
    // Selects the operator a plan link names; false (nothing done) for any other link.
    bool followLink(const QString& link);
    // Every link inside the pane comes here: plan links select, others open in the system.
    void openLink(const QString& link);
    // The provider's advice, or the advice computed here without a catalog; none for an unknown id.
    std::optional<PlanIndexAdvice> indexAdvice(qint64 document) const;
    // The same advice, asked once per document until the provider reports a change or other
    // documents arrive; none for an unknown id.
    const PlanIndexAdvice* adviceOf(qint64 document) const;
    // The catalog read of a document, started once per plan text when its first section is shown.
    void loadAdvice(qint64 document);
    // Replaces the documents: the views are rebuilt, the selection stays as it is.
    void setDocuments(std::vector<PlanDocument> documents);

    // Opens the legend popup; closes it when open.
    void toggleLegend();
    // Opens the comparison dialog; none without previous plans.
    PlanDiffView* showComparison();

    // For tests and hosts.
    PlanScroller* scroller() const { return m_scroller; }
    PlanDiagramArea* diagramArea() const { return m_diagram; }
    PlanTreeView* treeView() const { return m_tree; }
    PlanOperatorTable* operatorTable() const { return m_table; }
    PlanNodeDetails* details() const { return m_details; }
    PlanLegend* legend() const;
    PlanDiffView* comparison() const;
    QSplitter* splitter() const { return m_splitter; }
    QToolButton* modeButton(Mode mode) const { return m_modeButtons[size_t(mode)]; }
    QToolButton* zoomOutButton() const { return m_zoomOut; }
    QToolButton* zoomInButton() const { return m_zoomIn; }
    QToolButton* fitButton() const { return m_fit; }
    QLabel* zoomLabel() const { return m_zoomLabel; }
    QToolButton* legendButton() const { return m_legendButton; }
    QToolButton* compareButton() const { return m_compare; }
    QToolButton* askAIButton() const { return m_askAI; }
    QToolButton* openButton() const { return m_open; }

Q_SIGNALS:
    void selectionChanged();
    void zoomChanged(double zoom);
    void modeChanged(Mode mode);
    // The index advice may read differently (the provider's catalog read moved on).
    void adviceChanged();

private:
    void buildToolbar();
    void updateToolbar();
    void rebuild();
    void buildShownMode();
    void revealSelection();
    // The advice changed: every view of it reads it again.
    void refreshAdvice();
    // A long plan's advice without a provider, worked out on the pool for the documents as they
    // are now; ready, it is kept and shown.
    void adviseLater(const PlanDocument& document) const;

    Inputs m_in;
    Mode m_mode = Mode::diagram;
    std::optional<Selection> m_selected;
    double m_zoom = 1;
    QSizeF m_viewport;
    std::vector<SortKey> m_operatorSort{SortKey{}};
    QByteArrayList m_loadsStarted;                                // plan texts, UTF-8
    mutable std::unordered_map<qint64, PlanIndexAdvice> m_advice; // by document id
    quint64 m_documentsGeneration = 0; // counts the documents replaced, for advice worked out late
    bool m_treeBuilt = false;
    bool m_tableBuilt = false;
    PlanScroller* m_scroller = nullptr;

    std::array<QToolButton*, 3> m_modeButtons{};
    QToolButton* m_zoomOut = nullptr;
    QLabel* m_zoomLabel = nullptr;
    QToolButton* m_zoomIn = nullptr;
    QToolButton* m_fit = nullptr;
    QToolButton* m_legendButton = nullptr;
    QToolButton* m_compare = nullptr;
    QToolButton* m_askAI = nullptr;
    QToolButton* m_open = nullptr;
    QSplitter* m_splitter = nullptr;
    QStackedWidget* m_stack = nullptr;
    PlanDiagramArea* m_diagram = nullptr;
    PlanTreeView* m_tree = nullptr;
    PlanOperatorTable* m_table = nullptr;
    PlanNodeDetails* m_details = nullptr;
    QPointer<PlanLegend> m_legend;
    QPointer<PlanDiffView> m_diff;
};

} // namespace orvek
