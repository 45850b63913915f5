/*
 * Builds the texts of the desktop entry and of the shared MIME-info package as plain strings,
 * writing nothing to disk. Both take the trace type from traceMimeType, so the type the entry
 * claims is the one the package declares. The executable path goes through quotedArgument before
 * it enters an Exec line.
 */
#include "App/DesktopEntry.h"

#include "Persistence/AppIdentity.h"
#include "ProfilerCore/TraceFile.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::DesktopEntry {

QString fileName() {
    return QString::fromLatin1(AppIdentity::bundleIdentifier) + u".desktop"_s;
}

QString traceMimeType() {
    return u"application/x-orvek-trace"_s;
}

QString mimeInfoFileName() {
    return QString::fromLatin1(AppIdentity::bundleIdentifier) + u".xml"_s;
}

QString mimeInfo() {
    // A trace document is an opaque compressed stream: known by its name alone.
    return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\""_s +
           traceMimeType() +
           u"\">\n"
           "    <comment>Orvek Riva Dovero trace</comment>\n"
           "    <sub-class-of type=\"application/octet-stream\"/>\n"
           "    <glob pattern=\"*."_s +
           TraceFile::fileExtension +
           u"\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n"_s;
}

// Works from the inside out: Exec quoting, then string escaping, then percent doubling. The path
// /opt/my app/50% becomes "/opt/my app/50%%", while orvek stays bare.
QString quotedArgument(const QString& argument) {
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    // An empty argument holds no reserved character, yet unquoted it would vanish from the command
    // line; it becomes a pair of quotes.
    bool needsQuotes = argument.isEmpty();
    for (QChar c : argument)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString exec = argument;
    if (needsQuotes) {
        QString quoted;
        for (QChar c : argument) {
            // These four keep a meaning inside double quotes, so each takes a backslash, which the
            // escaping below doubles: a$b ends as "a\\$b", and one backslash in the path ends as
            // four.
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
            quoted += c;
        }
        exec = u'"' + quoted + u'"';
    }
    // The entry's own string escaping comes on top of Exec's quoting.
    exec.replace(u"\\"_s, u"\\\\"_s);
    // A literal percent sign is written twice: single ones are field codes.
    exec.replace(u"%"_s, u"%%"_s);
    return exec;
}

QString text(const QString& executablePath) {
    // Both Exec lines share this quoted path. %U, which stands for the links and files being
    // opened, must stay outside the quotes to be expanded; the action goes without it and starts
    // with no arguments.
    const QString exec = quotedArgument(executablePath);
    return u"[Desktop Entry]\n"
           "Type=Application\n"
           "Version=1.0\n"
           "Name=Orvek Riva Dovero\n"
           "GenericName=SQL Server Client\n"
           "Comment=Write, run and tune T-SQL on Microsoft SQL Server\n"
           "Exec="_s +
           exec +
           u" %U\n"
           "Icon="_s +
           QString::fromLatin1(AppIdentity::bundleIdentifier) +
           u"\n"
           "Terminal=false\n"
           "Categories=Development;Database;\n"
           "Keywords=SQL;T-SQL;SQL Server;Database;Query;\n"
           "MimeType=x-scheme-handler/orvek;"_s +
           traceMimeType() +
           u";\n"
           "StartupNotify=true\n"
           "Actions=query-editor;\n"
           "\n"
           "[Desktop Action query-editor]\n"
           "Name=Query Editor\n"
           "Exec="_s +
           exec + u"\n"_s;
}

} // namespace orvek::DesktopEntry
