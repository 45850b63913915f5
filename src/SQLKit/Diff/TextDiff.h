#pragma once

#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <QStringView>
#include <chrono>
#include <optional>
#include <vector>

namespace orvek {

// The line differences of two texts, aligned into rows and hunks, with line maps both ways.
// Matching stops refining after one second (or a given deadline); the result is then coarser but
// still complete: lines left unmatched show as changed, never a line as the same that is not.
class TextDiff {
public:
    struct Options {
        bool ignoreWhitespace = false;
        bool ignoreCase = false;
        bool operator==(const Options&) const = default;
    };
    enum class Kind { same, removed, added, changed };
    struct Row {
        Kind kind = Kind::same;
        std::optional<qsizetype> left;
        std::optional<qsizetype> right;
        bool operator==(const Row&) const = default;
    };
    // A half-open range of indexes.
    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;
        bool operator==(const Span&) const = default;
    };
    struct Hunk {
        Span rows;
        Span left;
        Span right;
        bool operator==(const Hunk&) const = default;
    };
    struct CharacterChanges {
        std::vector<TextRange> left;
        std::vector<TextRange> right;
        bool operator==(const CharacterChanges&) const = default;
    };

    TextDiff(QStringView left, QStringView right, Options options);
    TextDiff(QStringView left, QStringView right, Options options,
             std::chrono::steady_clock::time_point deadline);

    // The number of rows that are not `same` in the diff of the two texts with both options off, by
    // the same matching, without building the rows and maps: a count for texts of millions of lines.
    static qsizetype changedLineCount(QStringView left, QStringView right,
                                      std::chrono::steady_clock::time_point deadline);
    // The same over the lines' identities (equal lines, equal identities), however they were found.
    static qsizetype changedLineCount(const std::vector<int>& left, const std::vector<int>& right,
                                      std::chrono::steady_clock::time_point deadline);
    // The lines of a text, cut at LF and CR LF only; a lone CR stays in its line.
    static std::vector<QStringView> lines(QStringView text);
    // The differing characters (UTF-16 ranges) of one pair of lines. Long lines are compared by
    // user-perceived character only between the ends they share; a differing middle too long for
    // that is marked whole.
    static CharacterChanges characterChanges(QStringView left, QStringView right, Options options);

    const std::vector<Row>& rows() const { return m_rows; }
    const std::vector<Hunk>& hunks() const { return m_hunks; }
    qsizetype leftLineCount() const { return m_leftLineCount; }
    qsizetype rightLineCount() const { return m_rightLineCount; }
    const std::vector<qsizetype>& leftToRight() const { return m_leftToRight; }
    const std::vector<qsizetype>& rightToLeft() const { return m_rightToLeft; }
    qsizetype differenceCount() const { return qsizetype(m_hunks.size()); }

    qsizetype rightLine(qsizetype forLeft) const;
    qsizetype leftLine(qsizetype forRight) const;
    std::vector<Kind> leftKinds() const;
    std::vector<Kind> rightKinds() const;

    bool operator==(const TextDiff&) const = default;

private:
    std::vector<Row> m_rows;
    std::vector<Hunk> m_hunks;
    qsizetype m_leftLineCount = 0;
    qsizetype m_rightLineCount = 0;
    std::vector<qsizetype> m_leftToRight;
    std::vector<qsizetype> m_rightToLeft;
};

} // namespace orvek
