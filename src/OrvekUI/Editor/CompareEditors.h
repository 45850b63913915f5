#pragma once
// Two texts side by side in read-only editors: removed, added and changed lines shaded, the
// differing characters of changed lines marked, a bar where the other side has lines this side
// lacks, T-SQL coloured by token, and the two panes scrolling together so aligned lines stay
// level. Scintilla scrolls by whole lines, so panes line up on their top lines.

#include "OrvekUI/Editor/Qsci.h"
#include "SQLKit/Diff/TextDiff.h"
#include "SQLKit/Language/EditorLanguage.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class QSplitter;

namespace orvek {

class DiffPane;

// The read-only text view of one compare pane: paints its gutter numbers and gap bars after
// Scintilla's own paint.
class DiffTextView : public QsciScintilla {
    Q_OBJECT
public:
    explicit DiffTextView(QWidget* parent = nullptr);
    QPointer<DiffPane> pane;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class DiffPane : public QObject {
    Q_OBJECT
public:
    DiffPane();
    ~DiffPane() override;

    DiffTextView* textView() const { return m_view; }
    // Replaces the text and its shading: the kind of every line, the changed characters (UTF-16
    // ranges of this text) and the lines at whose top a gap bar is drawn.
    void show(const QString& text, EditorLanguage language, std::vector<TextDiff::Kind> kinds,
              std::vector<TextRange> characters, std::vector<qsizetype> gaps);
    const QString& text() const { return m_text; }
    const std::vector<TextDiff::Kind>& lineKinds() const { return m_kinds; }
    const std::vector<TextRange>& characterRanges() const { return m_characters; }
    const std::vector<qsizetype>& gapMarkers() const { return m_gaps; }
    const std::vector<qsizetype>& lineStarts() const { return m_lineStarts; }

    // Lines here are the diff's: cut at LF only.
    qsizetype line(qsizetype offset) const;
    qsizetype topLine() const;
    void scroll(qsizetype line);
    // The line's rectangle in viewport pixels (its first row).
    QRect lineRect(qsizetype line) const;
    std::optional<QColor> lineColor(qsizetype line) const;

    bool showsLineNumbers() const { return m_showLineNumbers; }
    void setShowLineNumbers(bool on);
    int gutterWidth() const;

    // Paints gutter numbers and gap bars; called by the text view.
    void paintOver(QPainter& painter, const QRect& dirty);

    static std::vector<qsizetype> lineStarts(QStringView text);
    // Takes the colours of the view's palette (light or dark).
    void applyColors();
    // Scintilla reports scrolling on its next update, not synchronously: a position the
    // controller set itself is remembered so its report does not scroll the other pane back.
    void rememberOwnScroll();

Q_SIGNALS:
    void scrolled();

private:
    qint64 position(qsizetype offset) const;
    qint64 sciLine(qsizetype line) const;

    DiffTextView* m_view;
    QString m_text;
    std::vector<TextDiff::Kind> m_kinds;
    std::vector<TextRange> m_characters;
    std::vector<qsizetype> m_gaps;
    std::vector<qsizetype> m_lineStarts{0};
    bool m_showLineNumbers = true;
    std::optional<std::pair<qint64, qint64>> m_ownScroll;
};

class CompareEditorsController : public QObject {
    Q_OBJECT
public:
    CompareEditorsController();
    ~CompareEditorsController() override;

    QSplitter* view() const { return m_split; }
    DiffPane& left() { return *m_left; }
    DiffPane& right() { return *m_right; }

    bool showLineNumbers() const { return m_left->showsLineNumbers(); }
    void setShowLineNumbers(bool on);
    // Shows two texts with the diff computed from exactly these two texts; rows naming lines
    // outside a text are skipped.
    void show(const QString& left, const QString& right, const TextDiff& diff, EditorLanguage language,
              TextDiff::Options options);
    // Scrolls both panes so the hunk's first lines stand three lines below the top.
    void reveal(const TextDiff::Hunk& hunk);
    void equalizeSides();

private:
    void syncScroll(DiffPane& from);

    QSplitter* m_split;
    DiffPane* m_left;
    DiffPane* m_right;
    std::optional<TextDiff> m_diff;
    bool m_syncing = false;
};

} // namespace orvek
