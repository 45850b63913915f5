/*
 * Keeps the fixed facts about the commands in one compile-time table and answers lookups from it.
 * Going from a command to its name, title, category or scope is a direct index by the enum value,
 * while going from a name back to a command is a linear search. The table, the enum in the header
 * and keyCommandCount therefore have to change together. Nothing here is modified at run time, so
 * the lookups share no mutable state.
 */
#include "Keymaps/KeyCommand.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using C = KeyCommandCategory;
using S = KeyCommandScope;

// One table row. The strings are pointers to literals that live as long as the program, so a row
// owns nothing and the table can be constexpr.
struct CommandInfo {
    KeyCommand command;
    // Written to and read from keymap files, so changing a spelling makes entries saved under the
    // old one unrecognised; the title can be reworded freely.
    const char16_t* name;
    const char16_t* title;
    KeyCommandCategory category;
    KeyCommandScope scope;
};

// In declaration order; the index is the command's value.
constexpr std::array<CommandInfo, keyCommandCount> commands{{
    {KeyCommand::runStatement, u"runStatement", u"Run Statement", C::run, S::menu},
    {KeyCommand::runScript, u"runScript", u"Run Script", C::run, S::menu},
    {KeyCommand::runSelectionOrScript, u"runSelectionOrScript", u"Run Selection or Script", C::run, S::menu},
    {KeyCommand::cancelQuery, u"cancelQuery", u"Cancel Query", C::run, S::menu},
    {KeyCommand::parse, u"parse", u"Parse", C::run, S::menu},
    {KeyCommand::estimatedPlan, u"estimatedPlan", u"Display Estimated Plan", C::run, S::menu},
    {KeyCommand::actualPlan, u"actualPlan", u"Include Actual Plan", C::run, S::menu},
    {KeyCommand::statistics, u"statistics", u"Include Statistics (IO, TIME)", C::run, S::menu},
    {KeyCommand::toggleResults, u"toggleResults", u"Show/Hide Results", C::run, S::menu},
    {KeyCommand::format, u"format", u"Format", C::edit, S::menu},
    {KeyCommand::toggleComment, u"toggleComment", u"Comment/Uncomment Lines", C::edit, S::editor},
    {KeyCommand::blockComment, u"blockComment", u"Block Comment", C::edit, S::editor},
    {KeyCommand::upperCase, u"upperCase", u"Upper Case", C::edit, S::menu},
    {KeyCommand::lowerCase, u"lowerCase", u"Lower Case", C::edit, S::menu},
    {KeyCommand::toggleCase, u"toggleCase", u"Toggle Case", C::edit, S::editor},
    {KeyCommand::duplicateLine, u"duplicateLine", u"Duplicate Line or Selection", C::edit, S::editor},
    {KeyCommand::deleteLine, u"deleteLine", u"Delete Line", C::edit, S::editor},
    {KeyCommand::moveLineUp, u"moveLineUp", u"Move Line Up", C::edit, S::editor},
    {KeyCommand::moveLineDown, u"moveLineDown", u"Move Line Down", C::edit, S::editor},
    {KeyCommand::joinLines, u"joinLines", u"Join Lines", C::edit, S::editor},
    {KeyCommand::expandSelection, u"expandSelection", u"Expand Selection", C::edit, S::editor},
    {KeyCommand::shrinkSelection, u"shrinkSelection", u"Shrink Selection", C::edit, S::editor},
    {KeyCommand::complete, u"complete", u"Show Completions", C::edit, S::editor},
    {KeyCommand::quickFix, u"quickFix", u"Quick Fixes", C::edit, S::editor},
    {KeyCommand::renameSymbol, u"renameSymbol", u"Rename Alias/Variable", C::edit, S::editor},
    {KeyCommand::goToLine, u"goToLine", u"Go to Line\u2026", C::navigate, S::menu},
    {KeyCommand::goToDefinition, u"goToDefinition", u"Go to Definition", C::navigate, S::editor},
    {KeyCommand::quickDocumentation, u"quickDocumentation", u"Quick Documentation", C::navigate, S::editor},
    {KeyCommand::findUsages, u"findUsages", u"Find Usages", C::navigate, S::editor},
    {KeyCommand::nextProblem, u"nextProblem", u"Next Problem", C::navigate, S::editor},
    {KeyCommand::previousProblem, u"previousProblem", u"Previous Problem", C::navigate, S::editor},
    {KeyCommand::newQueryTab, u"newQueryTab", u"New Query Tab", C::window, S::menu},
    {KeyCommand::reopenClosedTab, u"reopenClosedTab", u"Reopen Closed Tab", C::window, S::menu},
    {KeyCommand::toggleSidebar, u"toggleSidebar", u"Toggle Sidebar", C::window, S::menu},
    {KeyCommand::toggleAIPanel, u"toggleAIPanel", u"Show/Hide AI Assistant", C::window, S::menu},
    {KeyCommand::splitRight, u"splitRight", u"Split Right", C::window, S::menu},
    {KeyCommand::wordWrap, u"wordWrap", u"Word Wrap", C::window, S::menu},
    {KeyCommand::sqlSearch, u"sqlSearch", u"SQL Search\u2026", C::window, S::menu},
    {KeyCommand::schemaCompare, u"schemaCompare", u"Schema Compare\u2026", C::window, S::menu},
    {KeyCommand::profiler, u"profiler", u"SQL Server Profiler\u2026", C::window, S::menu},
}};

// Trusts the row order without comparing the row's own command: upperCase has the value 12 and
// gets the thirteenth row. A row out of place would silently give one command another's name and
// scope. The index isn't range-checked, so the value must be a declared enumerator.
const CommandInfo& info(KeyCommand command) {
    return commands[std::size_t(command)];
}

} // namespace

const std::array<KeyCommand, keyCommandCount>& allKeyCommands() {
    // Built once at compile time from the table, so the reference returned stays valid for the
    // whole run and callers may keep it.
    static constexpr std::array<KeyCommand, keyCommandCount> all = [] {
        std::array<KeyCommand, keyCommandCount> result{};
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] = commands[i].command;
        return result;
    }();
    return all;
}

QString rawValue(KeyCommand command) {
    // The literal is null-terminated, which is how fromUtf16 finds its length without being given
    // one.
    return QString::fromUtf16(info(command).name);
}

std::optional<KeyCommand> keyCommandFromRawValue(QStringView raw) {
    // An exact comparison over at most 40 rows; an empty or differently cased text such as
    // "RunScript" matches no row and falls through to nullopt.
    for (const auto& c : commands)
        if (raw == QStringView(c.name)) return c.command;
    return std::nullopt;
}

QString title(KeyCommand command) {
    return QString::fromUtf16(info(command).title);
}

KeyCommandCategory category(KeyCommand command) {
    return info(command).category;
}

KeyCommandScope scope(KeyCommand command) {
    return info(command).scope;
}

QString rawValue(KeyCommandCategory category) {
    switch (category) {
    case KeyCommandCategory::run:
        return u"Run"_s;
    case KeyCommandCategory::edit:
        return u"Edit"_s;
    case KeyCommandCategory::navigate:
        return u"Navigate"_s;
    case KeyCommandCategory::window:
        return u"Window and Tools"_s;
    }
    // Reached only by a value outside the enumeration, which gives a null string. The switch has
    // no default, so a compiler can warn when a new category lacks its case.
    return {};
}

} // namespace orvek
