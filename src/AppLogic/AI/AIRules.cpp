/*
 * Gathers the rule files and the typed text into one length-limited text for the prompt. `load`
 * takes its file reader as a parameter and reports a path that fails instead of giving up, so the
 * remaining files still count.
 */
#include "AppLogic/AI/AIRules.h"

#include "TextKit/Unicode.h"

#include <QFile>
#include <QStringDecoder>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

std::expected<QString, QString> AIRules::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::unexpected(file.errorString());
    // Stateless decoding also reports a sequence cut off at the end of the file as an error,
    // instead of waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::unexpected(u"not UTF-8 text"_s);
    return text;
}

bool AIRules::isEmpty() const {
    return files.isEmpty() && Unicode::isBlank(text);
}

QString AIRules::summary() const {
    if (!enabled) return u"Off"_s;
    QStringList parts;
    if (!files.isEmpty())
        parts.append(QString::number(files.size()) + (files.size() == 1 ? u" file"_s : u" files"_s));
    if (!Unicode::isBlank(text)) parts.append(u"your text"_s);
    return parts.isEmpty() ? u"None"_s : parts.join(u" and "_s);
}

AIRules::Loaded AIRules::load(const Reader& read) const {
    Loaded out;
    if (!enabled) return out;
    QStringList parts;
    for (const QString& path : files) {
        const auto content = read(path);
        if (!content) {
            out.unreadable.append(path);
            continue;
        }
        const QStringView trimmed = Unicode::trimmedWhitespaceAndLineBreaks(*content);
        if (trimmed.isEmpty()) continue;
        QStringView name = path;
        // Trailing slashes go first, or the name would come out empty: "/team/sql.md/" gives
        // "sql.md".
        while (name.endsWith(u'/'))
            name.chop(1);
        name = name.mid(name.lastIndexOf(u'/') + 1);
        parts.append(u"From "_s + name.toString() + u":\n"_s +
                     Unicode::graphemePrefix(trimmed, maxPerFile).toString());
    }
    const QStringView typed = Unicode::trimmedWhitespaceAndLineBreaks(text);
    if (!typed.isEmpty()) parts.append(Unicode::graphemePrefix(typed, maxPerFile).toString());
    // Three files at the per-file limit make 60000 characters and are cut to 40000. The typed text
    // comes last, so it is the first to be lost.
    if (!parts.isEmpty()) out.text = Unicode::graphemePrefix(parts.join(u"\n\n"_s), maxTotal).toString();
    return out;
}

} // namespace orvek
