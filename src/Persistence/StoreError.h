#pragma once
// The failure of a store: what went wrong, with the text shown to the user. Texts name files and keys
// but never carry a stored value, so a password can't leak through an error.

#include <QString>

namespace orvek {

struct StoreError {
    enum class Kind {
        read,         // the file exists but could not be read
        decode,       // the file's content is not what the store keeps
        createFolder, // the folder for the file could not be made
        write,        // the new content could not be written; the previous file is unchanged
        keychain,     // the Secret Service failed or could not be reached
    };

    Kind kind = Kind::read;
    QString text;
    int code = 0; // the keyring's error code for Keychain, else 0
    // Decode: the path an unreadable file was moved to; empty when it stayed where it was.
    QString setAsideAs{};

    QString description() const { return text; }

    bool operator==(const StoreError&) const = default;
};

} // namespace orvek
