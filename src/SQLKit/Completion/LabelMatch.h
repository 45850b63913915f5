#pragma once
#include <QString>
#include <QtGlobal>

namespace orvek {

// How a proposal's label holds the typed word, as comparing the label lower-cased (full case
// mapping) with the word lower-cased finds it. In the order ranking groups them.
enum class LabelMatch : qint8 { equal, starts, holds, none };

// `lowerWord`: the typed word lower-cased. A label of ASCII alone, as nearly every name is, is
// compared a unit at a time without a lower-cased copy: a table list reads thousands of labels per
// request. Any other label is lower-cased as a whole.
LabelMatch labelMatch(const QString& label, const QString& lowerWord);

} // namespace orvek
