#pragma once
// Which password store the process uses: the keyring, unless development passwords are switched on
// explicitly. There is no fallback: without a Secret Service the keyring store's calls fail visibly.

#include "Persistence/PasswordStore.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvek::PasswordStoreChoice {

// The name of the switch.
inline constexpr char infoKey[] = "OrvekDevelopmentPasswords";
// The environment variable that carries it: ORVEK_DEVELOPMENT_PASSWORDS.
inline constexpr char environmentVariable[] = "ORVEK_DEVELOPMENT_PASSWORDS";

// The switch's value from the variable's text: 1, true, yes and on switch it on; 0, false, no and
// off switch it off (either case); anything else, and no variable, count as absent.
std::optional<bool> parseSwitch(const std::optional<QString>& text);

// The file store only when the switch is present and true.
bool useFileStore(std::optional<bool> switchValue);

// The store of this process: a FilePasswordStore over the support directory with the switch on,
// otherwise a KeychainStore with the live service.
std::unique_ptr<PasswordStore> live();

} // namespace orvek::PasswordStoreChoice
