/*
 * Shows the messages of a run in a list that can grow while it is on screen. The model reads lines
 * of its own or, through a source, someone else's in place; `sync` compares them with what was
 * last announced and reports nothing, an insertion or a reset. The list reacts to those signals by
 * choosing between shared and separate row heights, and leaves drawing and link positions to its
 * delegate, which asks back for the link texts. With a source, new lines stay hidden until `sync`
 * runs.
 */
#include "StudioUI/Results/MessagesList.h"

#include "OrvekUI/Editor/ScrollBarStyle.h"
#include "SQLKit/Editing/DeclareVariableFix.h"
#include "StudioUI/Results/MessagesListDelegate.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

void MessagesModel::setMessages(RunMessages messages) {
    // Dropped first because `messages` prefers a source to the owned lines.
    m_source = nullptr;
    m_owned = std::move(messages);
    m_count = -1; // whatever was shown, read everything again
    sync();
}

void MessagesModel::setSource(Source source) {
    m_source = std::move(source);
    m_owned.clear();
    m_count = -1;
    sync();
}

const RunMessages& MessagesModel::messages() const {
    // Static, so that the reference returned for a null source stays valid after the call.
    static const RunMessages none;
    if (!m_source) return m_owned;
    const auto* list = m_source();
    return list ? *list : none;
}

void MessagesModel::sync() {
    const auto& list = messages();
    const int n = int(list.size());
    // Only the ids at both ends of the announced lines are compared; those between are taken as
    // unchanged. After ids 7, 8, 9, a list of 7, 8, 9, 10 inserts row 3, while one starting at 8
    // resets. The size tests come first and keep both lookups in range. From an empty list the
    // first lines arrive as a reset.
    const bool sameStart = m_count > 0 && n >= m_count && list.front().id == m_firstID &&
                           list[size_t(m_count - 1)].id == m_lastID;
    if (sameStart && n == m_count) return;
    if (sameStart) {
        // `m_count` has to change between begin and end, since `rowCount` answers from it and
        // views expect the old count until the insertion is under way.
        beginInsertRows({}, m_count, n - 1);
        m_count = n;
        m_lastID = list.back().id;
        endInsertRows();
        return;
    }
    beginResetModel();
    m_count = n;
    m_firstID = n ? list.front().id : -1;
    m_lastID = n ? list.back().id : -1;
    endResetModel();
}

// `m_count` hides lines not announced yet, and the list's size covers a source that shrank before
// `sync`. The pointer leads into the list itself, so it must not be kept across a change.
const RunMessage* MessagesModel::message(int row) const {
    const auto& list = messages();
    return row >= 0 && row < m_count && row < int(list.size()) ? &list[size_t(row)] : nullptr;
}

int MessagesModel::rowCount(const QModelIndex& parent) const {
    // The -1 that forces a full read counts as no rows if a view asks during the reset.
    return parent.isValid() ? 0 : std::max(0, m_count);
}

QVariant MessagesModel::data(const QModelIndex& index, int role) const {
    const RunMessage* m = message(index.row());
    // The edit role answers as well because the delegate's inherited `setEditorData` fills an
    // in-place field from it.
    if (!m || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return m->text;
}

MessagesList::MessagesList(QWidget* parent)
    : QListView(parent)
    , m_model(new MessagesModel(this)) {
    setModel(m_model);
    setItemDelegate(new MessagesListDelegate(this));
    // Rows of one line share one height, which a run of a hundred thousand lines needs; a message of
    // several lines makes its row taller, and the rows are measured one by one while one is listed.
    setUniformItemSizes(true);
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int) { noteLineCounts(first); });
    // Only a reset can bring the shared height back; an insertion can end it but never restore it.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_severalLines = false;
        noteLineCounts(0);
    });
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setViewportMargins(0, MessagesListDelegate::inset - 4, 0, 0);
    // Every tab switch repaints the list's bars whole, mostly with the look they had last time.
    ScrollBarStyle::keepBarsOf(this);
}

// Stops at the first message with a line feed, and once one is known later insertions scan
// nothing. Otherwise only the rows from `first` on are read, so adding lines one at a time stays
// cheap.
void MessagesList::noteLineCounts(int first) {
    bool several = m_severalLines;
    for (int row = first; !several && row < m_model->rowCount(); ++row)
        if (const RunMessage* m = m_model->message(row)) several = m->text.contains(u'\n');
    m_severalLines = several;
    if (uniformItemSizes() == !several) return;
    setUniformItemSizes(!several);
    scheduleDelayedItemsLayout();
}

void MessagesList::setMessages(RunMessages messages) {
    m_model->setMessages(std::move(messages));
}

void MessagesList::setSource(MessagesModel::Source source) {
    m_model->setSource(std::move(source));
}

void MessagesList::setOffersDeclare(bool on) {
    if (on == m_offersDeclare) return;
    m_offersDeclare = on;
    // The links are drawn with the lines.
    viewport()->update();
}

QString MessagesList::goToLineText(const RunMessage& message) {
    if (!message.editorLine) return {};
    return u"Go to line "_s + QString::number(*message.editorLine + 1);
}

// Also the switch for the whole link: on nullopt the delegate's layout leaves its rectangle empty,
// so it is neither drawn nor clickable.
std::optional<QString> MessagesList::declaredVariable(const RunMessage& message) const {
    if (!m_offersDeclare || message.kind != RunMessage::Kind::error) return std::nullopt;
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

void MessagesList::copySelection() {
    // The selection model gives rows in the order of its ranges, not of the list, hence the sort.
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : rows)
        if (const RunMessage* m = m_model->message(index.row())) lines.append(m->text);
    if (lines.isEmpty()) return;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setText(lines.join(u'\n'));
}

bool MessagesList::performEdit(EditCommand command) {
    switch (command) {
    case EditCommand::copy:
        copySelection();
        return true;
    case EditCommand::selectAll:
        selectAll();
        return true;
    default:
        return false; // the lines are the run's, not the user's to change
    }
}

void MessagesList::keyPressEvent(QKeyEvent* event) {
    // Taken before the base class, whose own Copy handling would put only the current row on the
    // clipboard.
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace orvek
