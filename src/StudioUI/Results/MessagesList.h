#pragma once
// The Messages tab of a results pane: one row per message of the run (as many lines tall as the
// message has), marked by its kind, errors
// in red; a server error that names an editor line links to it ("Go to line N"), an error about an
// undeclared variable offers "Declare @name". Lines are drawn only as they scroll into view, so a
// run of a hundred thousand lines shows at once. A double click selects text inside a line; Copy
// (Ctrl+C) copies the selected lines, Select All selects every line.

#include "AppLogic/Query/RunMessage.h"
#include "OrvekUI/Commands/EditCommand.h"

#include <QAbstractListModel>
#include <QListView>

#include <functional>
#include <optional>
#include <vector>

namespace orvek {

class MessagesModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The lines of a run model, read in place (null: none).
    using Source = std::function<const RunMessages*()>;

    using QAbstractListModel::QAbstractListModel;
    // Lines of its own.
    void setMessages(RunMessages messages);
    // Lines read from `source`; `sync` after each change.
    void setSource(Source source);
    // Lines added at the end are announced as insertions (a long script writes one at a time);
    // anything else as a reset.
    void sync();
    const RunMessages& messages() const;
    const RunMessage* message(int row) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    RunMessages m_owned;
    Source m_source;
    int m_count = 0; // lines announced to the views
    std::int64_t m_firstID = -1;
    std::int64_t m_lastID = -1;
};

class MessagesList : public QListView, public EditCommandTarget {
    Q_OBJECT
public:
    explicit MessagesList(QWidget* parent = nullptr);

    void setMessages(RunMessages messages);
    void setSource(MessagesModel::Source source);
    void sync() { m_model->sync(); }
    MessagesModel* messagesModel() const { return m_model; }

    // On: an undeclared-variable error offers "Declare @name" (`declareRequested`); off (the
    // default), no declare links.
    void setOffersDeclare(bool on);
    bool offersDeclare() const { return m_offersDeclare; }

    // "Go to line N" for a message with a line; "Declare @x" for an undeclared-variable error.
    static QString goToLineText(const RunMessage& message);
    std::optional<QString> declaredVariable(const RunMessage& message) const;

    // Where a row's links are drawn (viewport coordinates); empty when the row has none.
    QRect goToLineRect(int row) const;
    QRect declareRect(int row) const;

    // The selected lines' texts, one line each, in list order; the clipboard is left alone when
    // no line is selected.
    void copySelection();
    bool performEdit(EditCommand command) override;

Q_SIGNALS:
    // A click on "Go to line N": the editor line (from 0).
    void jumpToLineRequested(int line);
    // A click on "Declare @name": the variable and the editor line of the error, when known.
    void declareRequested(const QString& name, std::optional<int> line);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Whether a message from `first` on has several lines, which ends the rows' shared height.
    void noteLineCounts(int first);

    MessagesModel* m_model = nullptr;
    bool m_offersDeclare = false;
    bool m_severalLines = false;
};

} // namespace orvek
