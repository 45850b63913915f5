#include "ProfilerCore/TraceFileError.h"

namespace orvek {

QString TraceFileError::description() const {
    switch (kind) {
    case Kind::corrupt:
        return QStringLiteral("The trace file is damaged: ") + detail;
    case Kind::notATrace:
        return QStringLiteral("This file isn't an Orvek Riva Dovero trace.");
    case Kind::newerVersion:
        return QStringLiteral("This trace was saved by a newer version of Orvek Riva Dovero.");
    case Kind::tooLarge:
        if (!detail.isEmpty()) return QStringLiteral("This trace is too large to open. ") + detail;
        return QStringLiteral("This trace is too large to open.");
    }
    return {};
}

} // namespace orvek
