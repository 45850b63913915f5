#pragma once
// Selectable, read-only text that is exactly as tall as its wrapped content, for the messages of a
// chat: no frame, no scroll bars, the surrounding background showing through.

#include <QTextEdit>

namespace orvek {

class ChatTextBlock : public QTextEdit {
    Q_OBJECT
public:
    explicit ChatTextBlock(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void fitHeight();
};

} // namespace orvek
