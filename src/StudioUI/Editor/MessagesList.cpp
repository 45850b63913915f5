#include "StudioUI/Editor/MessagesList.h"

#include "SQLKit/Editing/DeclareVariableFix.h"
#include "StudioUI/Editor/MessagesListDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

void MessagesModel::setMessages(std::vector<RunMessage> messages) {
    if (messages == m_messages) return;
    beginResetModel();
    m_messages = std::move(messages);
    endResetModel();
}

const RunMessage* MessagesModel::message(int row) const {
    return row >= 0 && row < int(m_messages.size()) ? &m_messages[size_t(row)] : nullptr;
}

int MessagesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant MessagesModel::data(const QModelIndex& index, int role) const {
    const RunMessage* m = message(index.row());
    if (!m || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return m->text;
}

MessagesList::MessagesList(QWidget* parent)
    : QListView(parent)
    , m_model(new MessagesModel(this)) {
    setModel(m_model);
    setItemDelegate(new MessagesListDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, MessagesListDelegate::inset - 4, 0, 0);
}

void MessagesList::setMessages(std::vector<RunMessage> messages) {
    m_model->setMessages(std::move(messages));
}

QString MessagesList::goToLineText(const RunMessage& message) {
    if (!message.editorLine) return {};
    return u"Go to line "_s + QString::number(*message.editorLine + 1);
}

std::optional<QString> MessagesList::declaredVariable(const RunMessage& message) const {
    if (!onDeclare || message.kind != RunMessage::Kind::error) return std::nullopt;
    return DeclareVariableFix::variable(message.text);
}

QRect MessagesList::goToLineRect(int row) const {
    const RunMessage* m = m_model->message(row);
    if (!m) return {};
    const auto* delegate = static_cast<MessagesListDelegate*>(itemDelegate());
    return delegate->layout(visualRect(m_model->index(row)), *m, font()).goToLine;
}

QRect MessagesList::declareRect(int row) const {
    const RunMessage* m = m_model->message(row);
    if (!m) return {};
    const auto* delegate = static_cast<MessagesListDelegate*>(itemDelegate());
    return delegate->layout(visualRect(m_model->index(row)), *m, font()).declare;
}

void MessagesList::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QModelIndexList rows = selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        QStringList lines;
        for (const QModelIndex& index : rows)
            if (const RunMessage* m = m_model->message(index.row())) lines.append(m->text);
        if (!lines.isEmpty()) {
            QApplication::clipboard()->clear();
            QApplication::clipboard()->setText(lines.join(u'\n'));
        }
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace orvek
