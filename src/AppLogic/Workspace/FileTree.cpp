/*
 * Reads one folder with the POSIX directory calls, filters its names through three fixed lists and
 * sorts what is left for display. list() drives the work: names() supplies the raw names or a
 * message for the user, extension() and the lists decide which stay, and rank() with
 * naturalCompare() put them in order. Nothing is kept between calls except the constant lists.
 * Subfolders are recognised but not entered.
 */
#include "AppLogic/Workspace/FileTree.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace orvek::FileTree {

namespace {

// Exact, case-sensitive match, so an extension has to be lowered before it is looked up.
bool contains(const std::vector<QString>& set, const QString& name) {
    return std::find(set.begin(), set.end(), name) != set.end();
}

// Sort group, lowest first: Query.SQL gives 1 because its extension is lowered, notes.txt gives 2.
// A folder named old.sql still gives 0, as the folder test comes first.
int rank(const FileEntry& entry) {
    if (entry.isDirectory) return 0;
    return extension(entry.name).toLower() == u"sql" ? 1 : 2;
}

// Letter case ignored, runs of digits by their value (file2 before file10), as a file browser
// orders names. (QCollator's numeric mode needs ICU collation, which the C locale lacks.)
int naturalCompare(const QString& a, const QString& b) {
    // Two positions, because equal numbers can differ in length: after the digits of a007b and
    // a7b, i is 4 and j is 2.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            qsizetype si = i;
            qsizetype sj = j;
            // The last digit is kept even when it is a zero, so 000 shrinks to 0 and not to an
            // empty run.
            while (si + 1 < ei && a[si] == u'0')
                ++si;
            while (sj + 1 < ej && b[sj] == u'0')
                ++sj;
            // Without leading zeros the longer run is the larger number: 10 beats 2. No integer is
            // built, so a very long run can't overflow.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            const int digits = QStringView(a).sliced(si, ei - si).compare(QStringView(b).sliced(sj, ej - sj));
            if (digits != 0) return digits;
            i = ei;
            j = ej;
            continue;
        }
        const char32_t x = a[i].toCaseFolded().unicode();
        const char32_t y = b[j].toCaseFolded().unicode();
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One name ran out first and sorts first: report comes before report2.
    if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
    return a.compare(b); // equal but for case or leading zeros: a fixed order still
}

// The names in the folder, or the reason it can't be read.
std::expected<QStringList, QString> names(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    DIR* dir = ::opendir(native.constData());
    if (!dir) {
        // Copied at once, because the Qt calls below may change errno.
        const int error = errno;
        const QString name = QFileInfo(folder).fileName();
        if (error == ENOENT)
            return std::unexpected(QStringLiteral("The folder “%1” doesn't exist.").arg(name));
        if (error == EACCES)
            return std::unexpected(
                QStringLiteral("You don't have permission to view the folder “%1”.").arg(name));
        return std::unexpected(QStringLiteral("The folder “%1” couldn't be read: %2.")
                                   .arg(name, QString::fromLocal8Bit(std::strerror(error))));
    }
    QStringList out;
    while (const dirent* item = ::readdir(dir)) {
        const QString name = QFile::decodeName(item->d_name);
        if (name == u"." || name == u"..") continue;
        out.append(name);
    }
    ::closedir(dir);
    return out;
}

} // namespace

const std::vector<QString>& textExtensions() {
    // Built on the first call; C++ makes that initialisation safe when several threads arrive
    // together.
    static const std::vector<QString> set{
        QStringLiteral("sql"),     QStringLiteral("xml"), QStringLiteral("json"), QStringLiteral("txt"),
        QStringLiteral("md"),      QStringLiteral("csv"), QStringLiteral("tsv"),  QStringLiteral("log"),
        QStringLiteral("xsd"),     QStringLiteral("xsl"), QStringLiteral("xslt"), QStringLiteral("config"),
        QStringLiteral("sqlplan"), QStringLiteral("xdl"), QStringLiteral("rdl"),  QStringLiteral("dtsx"),
        QStringLiteral("yaml"),    QStringLiteral("yml"), QStringLiteral("ini"),  QStringLiteral("sh"),
        QStringLiteral("ps1"),     QStringLiteral("py")};
    return set;
}

const std::vector<QString>& alwaysHidden() {
    static const std::vector<QString> set{
        QStringLiteral(".git"),           QStringLiteral(".svn"),     QStringLiteral(".hg"),
        QStringLiteral(".DS_Store"),      QStringLiteral(".Trashes"), QStringLiteral(".fseventsd"),
        QStringLiteral(".Spotlight-V100")};
    return set;
}

const std::vector<QString>& alwaysShown() {
    // Being here lifts only the dot-name test in list(); the name must still pass the extension
    // filter, which this one does through json.
    static const std::vector<QString> set{QStringLiteral(".orveklint.json")};
    return set;
}

QString extension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // For .git the dot is at 0 and the result is empty; a.tar.gz gives gz, and a name ending in a
    // dot gives an empty text.
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

std::expected<std::vector<FileEntry>, QString> list(const QString& folder, bool showHidden) {
    auto found = names(folder);
    if (!found) return std::unexpected(found.error());
    // The root already ends in a slash, so its items become /etc and not //etc.
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    std::vector<FileEntry> entries;
    for (const QString& name : *found) {
        // Tested before showHidden is looked at, so showing hidden items doesn't bring these back.
        if (contains(alwaysHidden(), name)) continue;
        const QString path = base + name;
        // isDir follows symbolic links, so a link to a folder is listed as a folder.
        const bool isDirectory = QFileInfo(path).isDir(); // a failure counts as a file
        const bool hidden = name.startsWith(u'.');
        if (hidden && !showHidden && !contains(alwaysShown(), name)) continue;
        if (!isDirectory) {
            const QString ext = extension(name).toLower();
            const bool text = contains(textExtensions(), ext);
            // Lets in names like .bashrc, which have no extension to look up. Makefile stays out
            // because it has no leading dot, and .cache.bin because bin is not a text extension.
            const bool dotFile = showHidden && hidden && ext.isEmpty();
            if (!text && !dotFile) continue;
        }
        entries.push_back({path, name, isDirectory});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const FileEntry& a, const FileEntry& b) {
        const int ra = rank(a);
        const int rb = rank(b);
        // The group decides before the name does, so z.sql comes before a.txt.
        if (ra != rb) return ra < rb;
        return naturalCompare(a.name, b.name) < 0;
    });
    return entries;
}

} // namespace orvek::FileTree
