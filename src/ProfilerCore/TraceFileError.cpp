#include "ProfilerCore/TraceFileError.h"

namespace orvek {

QString TraceFileError::description() const {
    switch (kind) {
    case Kind::Corrupt:
        return QStringLiteral("The trace file is damaged: ") + detail;
    case Kind::NotATrace:
        return QStringLiteral("This file isn't a Orvek Riva Dovero trace.");
    case Kind::NewerVersion:
        return QStringLiteral("This trace was saved by a newer version of Orvek Riva Dovero.");
    case Kind::TooLarge:
        return QStringLiteral("This trace is too large to open.");
    }
    return {};
}

} // namespace orvek
