#pragma once
#include "SQLKit/Language/MarkupLanguage.h"
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>

class QUrl;

namespace orvek {

// The language of a text in an editor tab or the cell editor; it picks the lexer, checks and format.
enum class EditorLanguage : std::uint8_t { sql, xml, json, text };

inline constexpr std::array<EditorLanguage, 4> allEditorLanguages{EditorLanguage::sql, EditorLanguage::xml,
                                                                  EditorLanguage::json, EditorLanguage::text};

// "sql", "xml", "json", "text": the stored form (editor session).
QString rawValue(EditorLanguage language);
// Menu names: "SQL", "XML", "JSON", "Plain Text".
QString displayName(EditorLanguage language);
// The markup lexer of xml and json; none for sql and text.
std::optional<MarkupLanguage> markupLanguage(EditorLanguage language);

// Exact, case-sensitive raw value; none for any other text.
std::optional<EditorLanguage> editorLanguageFromRawValue(QStringView raw);
// Any extension gives a language; unknown ones give text.
EditorLanguage editorLanguageFromFileExtension(QStringView extension);
// By the extension of the URL's last path component.
EditorLanguage editorLanguageFromUrl(const QUrl& url);
// By the first character that is not white space: "<" is xml, "{" or "[" json, anything else text.
EditorLanguage sniffEditorLanguage(QStringView text);

} // namespace orvek
