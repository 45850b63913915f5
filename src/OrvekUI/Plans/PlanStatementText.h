#pragma once
// A statement's text in a few lines at most: wrapped at the width the label really has (words
// first, anywhere within a word too long for a line), the last line ending in "…" when more
// follows. Its height is always its lines, so a text that wraps onto one line more than a
// narrow pane expected is neither clipped nor centred out of its box.

#include <QFont>
#include <QLabel>
#include <QStringList>

namespace orvek {

class PlanStatementText : public QLabel {
    Q_OBJECT
public:
    PlanStatementText(int maxLines, QWidget* parent = nullptr);

    int maxLines() const { return m_maxLines; }
    // The lines drawn at a width, the last one elided when the text goes on.
    QStringList shownLines(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_maxLines;
    // The lines last laid out: layouts ask the height at one width many times.
    mutable int m_shownWidth = -1;
    mutable QString m_shownText;
    mutable QFont m_shownFont;
    mutable QStringList m_shown;
};

} // namespace orvek
