#include "AppLogic/FileOperations/FileOperationError.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString FileNameProblem::text() const {
    switch (kind) {
    case Kind::invalidCharacter:
        return u"A name can't contain “%1”."_s.arg(payload);
    case Kind::reserved:
        return u"“%1” isn't a valid name."_s.arg(payload);
    case Kind::exists:
        return u"A file or folder “%1” already exists here. Choose a different name."_s.arg(payload);
    case Kind::notAFolder:
        return u"“%1” is a file, not a folder."_s.arg(payload);
    case Kind::empty:
        return u"A file or folder name must be provided."_s;
    case Kind::tooLong:
        return u"The name is longer than 255 characters."_s;
    }
    return {};
}

QString FileTransferError::text() const {
    switch (kind) {
    case Kind::intoItself:
        return u"“%1” can't be moved or copied into itself."_s.arg(name);
    case Kind::replacesItsOwnFolder:
        return u"“%1” can't replace the folder that contains it."_s.arg(name);
    }
    return {};
}

QString FileUndoError::text() const {
    switch (kind) {
    case Kind::changed:
        return u"Can't undo: “%1” changed since."_s.arg(name);
    case Kind::missing:
        return u"Can't undo: “%1” is no longer there."_s.arg(name);
    case Kind::occupied:
        return u"Can't undo: something else is now called “%1”."_s.arg(name);
    case Kind::trashEmptied:
        return u"Can't undo: “%1” is no longer in the Trash."_s.arg(name);
    case Kind::nothingToUndo:
        return u"Nothing to undo."_s;
    }
    return {};
}

QString errorText(const FileOperationError& error) {
    return std::visit([](const auto& e) { return e.text(); }, error);
}

} // namespace orvek
