#include "Persistence/PasswordStoreChoice.h"

#include "Persistence/AppPaths.h"
#include "Persistence/FilePasswordStore.h"
#include "Persistence/KeychainStore.h"

namespace orvek::PasswordStoreChoice {

std::optional<bool> parseSwitch(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const QString value = text->toLower();
    for (const char* on : {"1", "true", "yes", "on"}) {
        if (value == QLatin1String(on)) return true;
    }
    for (const char* off : {"0", "false", "no", "off"}) {
        if (value == QLatin1String(off)) return false;
    }
    return std::nullopt;
}

bool useFileStore(std::optional<bool> switchValue) {
    return switchValue.value_or(false);
}

std::unique_ptr<PasswordStore> live() {
    std::optional<QString> text;
    if (qEnvironmentVariableIsSet(environmentVariable)) text = qEnvironmentVariable(environmentVariable);
    if (useFileStore(parseSwitch(text)))
        return std::make_unique<FilePasswordStore>(AppPaths::supportDirectory());
    return std::make_unique<KeychainStore>(KeychainStore::liveService());
}

} // namespace orvek::PasswordStoreChoice
