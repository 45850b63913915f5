#pragma once
// The commands a user can bind to a key chord. The declaration order is the order of every list of
// commands and of the first-match search of keymaps.

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace orvek {

enum class KeyCommand : std::uint8_t {
    runStatement,
    runScript,
    runSelectionOrScript,
    cancelQuery,
    parse,
    estimatedPlan,
    actualPlan,
    statistics,
    toggleResults,
    format,
    toggleComment,
    blockComment,
    upperCase,
    lowerCase,
    toggleCase,
    duplicateLine,
    deleteLine,
    moveLineUp,
    moveLineDown,
    joinLines,
    expandSelection,
    shrinkSelection,
    complete,
    quickFix,
    renameSymbol,
    goToLine,
    goToDefinition,
    quickDocumentation,
    findUsages,
    nextProblem,
    previousProblem,
    newQueryTab,
    reopenClosedTab,
    toggleSidebar,
    toggleAIPanel,
    splitRight,
    wordWrap,
    sqlSearch,
    schemaCompare,
    profiler,
};

inline constexpr int keyCommandCount = 40;

// The section of the keyboard settings a command is listed under.
enum class KeyCommandCategory : std::uint8_t { run, edit, navigate, window };

// Where a command is looked up: by the SQL editor's own key handling, or through the menus.
enum class KeyCommandScope : std::uint8_t { editor, menu };

const std::array<KeyCommand, keyCommandCount>& allKeyCommands();
inline constexpr std::array<KeyCommandCategory, 4> allKeyCommandCategories{
    KeyCommandCategory::run, KeyCommandCategory::edit, KeyCommandCategory::navigate,
    KeyCommandCategory::window};

// The stable identifier written in keymap files: the command's name.
QString rawValue(KeyCommand command);
// Exactly one of the 40 names, case-sensitive; anything else is no command.
std::optional<KeyCommand> keyCommandFromRawValue(QStringView raw);
QString title(KeyCommand command);
KeyCommandCategory category(KeyCommand command);
KeyCommandScope scope(KeyCommand command);

// "Run", "Edit", "Navigate", "Window and Tools".
QString rawValue(KeyCommandCategory category);

} // namespace orvek
