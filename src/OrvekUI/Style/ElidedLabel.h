#pragma once
// A one-line label that ends its text in "…" when the room is narrower than the text, and then
// shows the whole text as its tool tip: clipped, a reason such as "the result comes from more than
// one table" read as a stray letter beside the mark before it.

#include <QLabel>
#include <QString>

namespace orvek {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }

    QSize sizeHint() const override;
    // Room for "…" and a little more: the layout may narrow it that far.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fit();

    QString m_full;
};

} // namespace orvek
