#pragma once
// How far a text may differ from an earlier one: both begin with the same `prefix` units and end
// with the same `suffix` units (the two may overlap), so only what lies between can differ. Kept up
// edit by edit, it tells whether an edited text came back to the earlier one by comparing only the
// stretch the edits touched, rather than the whole of two texts of hundreds of megabytes.

#include <QStringView>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace orvek {

struct TextChangeSpan {
    qsizetype before = 0; // the earlier text's length
    qsizetype after = 0;  // the later text's length
    qsizetype prefix = 0; // units both texts surely begin with
    qsizetype suffix = 0; // units both texts surely end with

    // A text against itself.
    static TextChangeSpan unchanged(qsizetype size) { return {size, size, size, size}; }
    // Two texts known only by their lengths.
    static TextChangeSpan unknown(qsizetype before, qsizetype after) { return {before, after, 0, 0}; }

    // The later text edited once more: `removed` units at `start` replaced by `inserted` units.
    TextChangeSpan edited(qsizetype start, qsizetype removed, qsizetype inserted) const;
    // The earlier text against a third one, of which `next` tells against the later text; none when
    // `next` does not start from a text of the later one's length.
    std::optional<TextChangeSpan> then(const TextChangeSpan& next) const;
    // Whether the two texts are surely equal; false says only that they may differ.
    bool surelySame() const { return before == after && prefix + suffix >= after; }

    // The span of two texts of one length, exact at each end, compared only where `known` (a span of
    // the same two texts) leaves them possibly different: surelySame() exactly when they are equal.
    // Texts of different lengths differ anyway; for them it answers what `known` vouches for.
    static TextChangeSpan between(QStringView before, QStringView after, const TextChangeSpan& known);
    static TextChangeSpan between(QStringView before, QStringView after) {
        return between(before, after, unknown(before.size(), after.size()));
    }
    // The same for an earlier text held in another form, known by its length: `prefix(from, n)`
    // counts how many of the `n` units from `from` the two texts share, `suffix(end, n)` how many of
    // the `n` units before `end`, counted back from it.
    using SharedUnits = std::function<qsizetype(qsizetype, qsizetype)>;
    // How many of the first `n` units of `a` and `b` are equal; how many of the last `n` before
    // `aEnd` and `bEnd`. At the speed of memory, a block at a time.
    static qsizetype commonPrefix(const QChar* a, const QChar* b, qsizetype n);
    static qsizetype commonSuffix(const QChar* aEnd, const QChar* bEnd, qsizetype n);
    static TextChangeSpan between(qsizetype before, qsizetype after, const TextChangeSpan& known,
                                  const SharedUnits& prefix, const SharedUnits& suffix);

    bool operator==(const TextChangeSpan&) const = default;
};

// A text's edits as its editor keeps count of them: how far the text has moved since the trail last
// started over (none while that is not known), and starting it over from the text as it is.
struct TextChangeTrail {
    struct Since {
        TextChangeSpan span;
        quint64 start = 0; // which start the span counts from: every start over has its own
        // When the trail started at a text set whole, that text's units (the set string's own, not
        // a copy): whoever still holds that very string knows the span is from its text.
        const QChar* origin = nullptr;
    };
    std::function<std::optional<Since>()> read;
    // Starts over from the text as it is; returns the new start's number.
    std::function<quint64()> restart;
    explicit operator bool() const { return read && restart; }
};

} // namespace orvek
