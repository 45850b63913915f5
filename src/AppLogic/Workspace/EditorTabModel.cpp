#include "AppLogic/Workspace/EditorTabModel.h"

#include <QPointer>

namespace orvek {

EditorTabModel::EditorTabModel(EditorTabKind kind, QObject* parent)
    : QObject(parent)
    , m_kind(kind) {}

bool EditorTabModel::needsCloseConfirmation() const {
    switch (m_kind) {
    case EditorTabKind::File:
        return text != queryBaseline;
    case EditorTabKind::Query:
        return text != queryBaseline && !text.trimmed().isEmpty();
    case EditorTabKind::Plan:
        break;
    }
    return false;
}

void EditorTabModel::setTransactionMode(TransactionMode mode) {
    if (m_runModel && m_runModel->transactionMode() != mode) m_runModel->setTransactionMode(mode);
    if (mode == m_transactionMode) return;
    m_transactionMode = mode;
    Q_EMIT transactionModeChanged();
}

void EditorTabModel::attach(std::unique_ptr<QueryRunModel> next) {
    if (next) next->setTransactionMode(m_transactionMode);
    m_runModel = std::move(next);
    Q_EMIT runModelChanged();
}

QCoro::Task<bool> EditorTabModel::replaceRunModel(std::unique_ptr<QueryRunModel> next,
                                                  SettleTransaction settle) {
    if (!hasOpenTransaction()) {
        attach(std::move(next));
        co_return true;
    }
    if (!settle) co_return false;
    QPointer<EditorTabModel> self(this);
    const bool settled = co_await settle(*this);
    if (!self || !settled) co_return false;
    // The answer was awaited: a run may have opened a transaction again meanwhile.
    if (self->hasOpenTransaction()) co_return false;
    self->attach(std::move(next));
    co_return true;
}

} // namespace orvek
