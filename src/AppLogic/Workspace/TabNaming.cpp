/*
 * Trims a tab's new name, carries a file's extension over to a name that has none, and builds the
 * file name for a first save. The path helpers split at "/" only.
 */
#include "AppLogic/Workspace/TabNaming.h"

namespace orvek::TabNaming {

namespace {

// The text after the last "." of the last path component; empty without one.
QString extensionOf(const QString& path) {
    // Without a "/" the index is -1, so the whole text is the name.
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot <= 0 ? QString() : name.mid(dot + 1); // a leading dot names a hidden file
}

QString languageExtension(EditorLanguage language) {
    switch (language) {
    case EditorLanguage::sql:
        return QStringLiteral("sql");
    case EditorLanguage::xml:
        return QStringLiteral("xml");
    case EditorLanguage::json:
        return QStringLiteral("json");
    case EditorLanguage::text:
        break;
    }
    return QStringLiteral("txt");
}

} // namespace

std::optional<QString> cleaned(const QString& name) {
    const QString trimmed = name.trimmed(); // Unicode white space, line breaks included
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

QString fileName(const QString& name, const QString& keepingExtensionOf) {
    const QString extension = extensionOf(keepingExtensionOf);
    // "report" for "/x/a.sql" gives "report.sql"; "v1.2" already counts as having the extension
    // "2" and stays.
    if (!extension.isEmpty() && extensionOf(name).isEmpty()) return name + u'.' + extension;
    return name;
}

QString suggestedFileName(const QString& title, EditorLanguage language) {
    QString name = cleaned(title).value_or(QStringLiteral("Untitled"));
    name.replace(u'/', u'-').replace(u':', u'-');
    const QString extension = languageExtension(language);
    // Letter case is ignored: "Load.SQL" stays as it is, while "notes.txt" in the SQL language
    // becomes "notes.txt.sql".
    if (name.toLower().endsWith(u'.' + extension)) return name;
    return name + u'.' + extension;
}

} // namespace orvek::TabNaming
