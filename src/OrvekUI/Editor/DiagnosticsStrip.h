#pragma once
// Ticks over the vertical scroll bar, one per error or warning, placed by line within the whole
// text; errors over warnings. It takes no mouse events, so the scroll bar below works as ever.

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace orvek {

class EditorProblems;

struct ScrollerTick {
    double y = 0;
    bool isError = false;
    bool operator==(const ScrollerTick&) const = default;
};

class DiagnosticsStrip : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticsStrip(EditorProblems* problems, QWidget* parent);
    std::vector<ScrollerTick> ticks(int height) const;
    static constexpr int minimumWidth = 8;

    // A stretch of the strip filled in one colour: ticks that touch or overlap, merged.
    struct Span {
        double top = 0;
        double bottom = 0;
        bool isError = false;
        bool operator==(const Span&) const = default;
    };
    // The fills that draw these ticks: warnings first, then errors over them, each in tick order.
    static std::vector<Span> spans(const std::vector<ScrollerTick>& ticks);
    // The fills of the strip at its height, kept from paint to paint until the problems, the
    // text's line count or the height change.
    const std::vector<Span>& currentSpans();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct SpansKey {
        quint64 revision = 0;
        qsizetype lines = 0;
        int height = 0;
        bool operator==(const SpansKey&) const = default;
    };
    QPointer<EditorProblems> m_problems;
    // A tab switch repaints the strip of a long script with thousands of problems: the fills are
    // worked out again only when what places them changes.
    std::optional<SpansKey> m_spansKey;
    std::vector<Span> m_spans;
};

} // namespace orvek
