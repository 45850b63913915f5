#pragma once
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

namespace orvek {

class FormatBuffer;

// How the formatter writes the words it treats as keywords.
enum class KeywordCase : std::uint8_t { upper, lower, preserve };

inline constexpr std::array<KeywordCase, 3> allKeywordCases{KeywordCase::upper, KeywordCase::lower,
                                                            KeywordCase::preserve};

// "upper", "lower", "preserve": the stored form.
QString rawValue(KeywordCase keywordCase);
// Exact, case-sensitive match of the stored form.
std::optional<KeywordCase> keywordCaseFromRawValue(QStringView raw);
// The text written in the given case; `preserve` keeps it as typed.
QString applyKeywordCase(KeywordCase keywordCase, QStringView text);
// Appends the text in the given case to `out`: the same characters as applyKeywordCase, written
// straight into `out` when the text is ASCII (as keywords are), so that no string is made per word.
void appendKeywordCased(QString& out, KeywordCase keywordCase, QStringView text);
// The same, appended to the formatter's output buffer.
void appendKeywordCased(FormatBuffer& out, KeywordCase keywordCase, QStringView text);

} // namespace orvek
