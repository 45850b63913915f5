/*
 * Translates editor languages to and from their stored names, and picks one from a file extension,
 * a URL or the start of a text. Those three lookups cannot fail and fall back to text, whereas an
 * unknown stored name gives none. The URL lookup only isolates an extension and passes it on, and
 * the stored-name reader compares against rawValue, so writing and reading share one spelling.
 */
#include "SQLKit/Language/EditorLanguage.h"
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString rawValue(EditorLanguage language) {
    switch (language) {
    case EditorLanguage::sql:
        return u"sql"_s;
    case EditorLanguage::xml:
        return u"xml"_s;
    case EditorLanguage::json:
        return u"json"_s;
    case EditorLanguage::text:
        break;
    }
    return u"text"_s;
}

QString displayName(EditorLanguage language) {
    switch (language) {
    case EditorLanguage::sql:
        return u"SQL"_s;
    case EditorLanguage::xml:
        return u"XML"_s;
    case EditorLanguage::json:
        return u"JSON"_s;
    case EditorLanguage::text:
        break;
    }
    return u"Plain Text"_s;
}

std::optional<MarkupLanguage> markupLanguage(EditorLanguage language) {
    if (language == EditorLanguage::xml) return MarkupLanguage::xml;
    if (language == EditorLanguage::json) return MarkupLanguage::json;
    return std::nullopt;
}

std::optional<EditorLanguage> editorLanguageFromRawValue(QStringView raw) {
    for (EditorLanguage language : allEditorLanguages)
        if (raw == rawValue(language)) return language;
    return std::nullopt;
}

EditorLanguage editorLanguageFromFileExtension(QStringView extension) {
    // Lowercasing comes first because the comparisons below are exact, so entries added to the
    // list must be lower case and without a dot.
    const QString ext = extension.toString().toLower();
    if (ext == u"sql") return EditorLanguage::sql;
    for (const char16_t* xml :
         {u"xml", u"xsd", u"xsl", u"xslt", u"config", u"sqlplan", u"xdl", u"dtsx", u"rdl"})
        if (ext == QStringView(xml)) return EditorLanguage::xml;
    if (ext == u"json") return EditorLanguage::json;
    return EditorLanguage::text;
}

EditorLanguage editorLanguageFromUrl(const QUrl& url) {
    QString path = url.path();
    // Trailing slashes would leave an empty name, so "/a/b.sql/" is cut to "/a/b.sql" and gives
    // "b.sql".
    while (path.endsWith(u'/'))
        path.chop(1);
    const QStringView name = QStringView(path).sliced(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // Only the last dot counts: "a.sql.json" is json, and a name without a dot passes an empty
    // extension, which gives text.
    return editorLanguageFromFileExtension(dot < 0 ? QStringView() : name.sliced(dot + 1));
}

EditorLanguage sniffEditorLanguage(QStringView text) {
    for (QChar c : text) {
        if (c.isSpace()) continue;
        if (c == u'<') return EditorLanguage::xml;
        if (c == u'{' || c == u'[') return EditorLanguage::json;
        return EditorLanguage::text;
    }
    return EditorLanguage::text;
}

} // namespace orvek
