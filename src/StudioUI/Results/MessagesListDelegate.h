#pragma once
// Lays out and draws one message of the messages list: kind mark, text, links; handles the links'
// clicks; opens a read-only field to select text inside a line. A message of several lines (the server
// breaks some, as SET STATISTICS TIME does) is drawn with every line, its row as tall as they need.

#include <QStyledItemDelegate>

namespace orvek {

class MessagesList;
struct RunMessage;

class MessagesListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MessagesListDelegate(MessagesList* list);

    static constexpr int rowHeight = 22;
    static constexpr int inset = 10;

    struct Layout {
        QRect mark;
        QRect text;
        QRect goToLine;
        QRect declare;
    };
    Layout layout(const QRect& rect, const RunMessage& message, const QFont& font) const;
    // The lines of a message's text, and the height of its row.
    static int lineCount(const QString& text);
    static int heightOf(const RunMessage& message, const QFont& font);
    static QFont textFont(const QFont& base);
    static QFont linkFont(const QFont& base);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    MessagesList* m_list;
};

} // namespace orvek
