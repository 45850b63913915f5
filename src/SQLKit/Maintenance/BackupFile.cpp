#include "SQLKit/Maintenance/BackupFile.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

BackupFile::FileType BackupFile::FileType::fromCode(const QString& code) {
    const QString upper = code.toUpper();
    if (upper == u"D") return {Kind::data, {}};
    if (upper == u"L") return {Kind::log, {}};
    if (upper == u"S") return {Kind::fileStream, {}};
    if (upper == u"F") return {Kind::fullText, {}};
    return {Kind::other, code};
}

QString BackupFile::FileType::name() const {
    switch (kind) {
    case Kind::data:
        return u"Rows data"_s;
    case Kind::log:
        return u"Log"_s;
    case Kind::fileStream:
        return u"FILESTREAM"_s;
    case Kind::fullText:
        return u"Full-text"_s;
    case Kind::other:
        return otherCode;
    }
    return {};
}

} // namespace orvek
