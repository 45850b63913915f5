#pragma once
// Selectable, read-only text that is exactly as tall as its wrapped content, for the messages of a
// chat: no frame, no scroll bars, the surrounding background showing through.

#include <QTextEdit>

#include <functional>

namespace orvek {

class ChatTextBlock : public QTextEdit {
    Q_OBJECT
public:
    explicit ChatTextBlock(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Replaces the text through `fill`, keeping what the user selected (or where the caret stood)
    // where it was: an answer streams in while it is read, and every piece refills its part.
    void refill(const std::function<void()>& fill);

private:
    void fitHeight();
};

} // namespace orvek
