#pragma once
// One editor tab, as far as running queries needs it: its text and connection choice, its run model
// and transaction mode, and its parameter memory. Main thread only.

#include "AppLogic/Query/QueryParameterMemory.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Query/TransactionMode.h"
#include "AppLogic/Results/PendingEdits.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvek {

enum class EditorTabKind { Query, File, Plan };

class EditorTabModel : public QObject {
    Q_OBJECT
public:
    // Asked before a tab with a possibly open transaction loses its session; true lets it go.
    using SettleTransaction = std::function<QCoro::Task<bool>(EditorTabModel&)>;

    explicit EditorTabModel(EditorTabKind kind = EditorTabKind::Query, QObject* parent = nullptr);

    const QUuid& id() const { return m_id; }
    EditorTabKind kind() const { return m_kind; }
    QString title;
    QString text;
    std::optional<QUuid> connectionID;
    std::optional<QString> database;
    QueryParameterMemory parameterMemory;
    // The text the tab was opened or last saved with.
    QString queryBaseline;
    // The file the tab shows; none for an untitled query tab.
    std::optional<QString> fileURL;
    // A plan tab's plan and the file it came from, if any.
    std::optional<PlanDocument> planDocument;
    std::optional<QString> planURL;
    // Filled by the tab's result grids; none while they hold no edits.
    std::shared_ptr<PendingEdits> pendingEdits;

    // Whether closing would lose text: a file or query tab whose text differs from its baseline (a
    // query tab's only when not blank); never for other kinds.
    bool needsCloseConfirmation() const;

    QueryRunModel* runModel() const { return m_runModel.get(); }
    // The run model's possibly open transaction; false without a run model.
    bool hasOpenTransaction() const { return m_runModel && m_runModel->mayHaveOpenTransaction(); }

    TransactionMode transactionMode() const { return m_transactionMode; }
    // Copied into the run model when it differs there.
    void setTransactionMode(TransactionMode mode);

    // Gives the tab a run model (a new connection choice) or none. The old model's session ends with
    // it, so an open transaction on it is settled first: when `settle` answers false (or is missing
    // while a transaction may be open) nothing changes and the result is false. The new model takes
    // the tab's mode.
    QCoro::Task<bool> replaceRunModel(std::unique_ptr<QueryRunModel> next, SettleTransaction settle);

Q_SIGNALS:
    void runModelChanged();
    void transactionModeChanged();

private:
    void attach(std::unique_ptr<QueryRunModel> next);

    QUuid m_id = QUuid::createUuid();
    EditorTabKind m_kind = EditorTabKind::Query;
    std::unique_ptr<QueryRunModel> m_runModel;
    TransactionMode m_transactionMode = TransactionMode::Auto;
};

} // namespace orvek
