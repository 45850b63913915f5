#pragma once
// A text of a few lines at most (one by default): what does not fit in them ends in an ellipsis, and
// the whole text is the tooltip. The lines follow the label's width, so a narrow window shows the
// start of a reason or a status and "…", never a stray letter cut at the edge.

#include <QLabel>

namespace orvek {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(int maxLines = 1, QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_full; }
    // The lines drawn now.
    int shownLines() const { return m_shownLines; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();

    int m_maxLines = 2;
    QString m_full;
    int m_shownLines = 0;
};

} // namespace orvek
