/*
 * Decides whether a run needs confirmation and builds the prompt for it. DestructiveGuard::check
 * weighs the pieces of a script against two separate settings, the environment's guard level and
 * the DML guard, and returns nothing or a DestructiveConfirmation. That structure derives its
 * title, message and question from its fields, and accepts compares typed text with requiredText.
 * restoreOver fills the same structure without scanning any text. Levels are held by raw tag name,
 * with defaultLevel filling the gaps.
 */
#include "AppLogic/Settings/DestructiveGuard.h"

#include "SQLKit/Safety/DestructiveStatements.h"
#include "TextKit/Unicode.h"

#include <QJsonValue>

namespace orvek {

namespace GuardLevels {

QString rawValue(GuardLevel level) {
    switch (level) {
    case GuardLevel::off:
        return QStringLiteral("off");
    case GuardLevel::ask:
        return QStringLiteral("ask");
    case GuardLevel::typeName:
        return QStringLiteral("typeName");
    }
    return {};
}

std::optional<GuardLevel> fromRawValue(const QString& raw) {
    for (GuardLevel level : allCases)
        if (rawValue(level) == raw) return level;
    return std::nullopt;
}

QString title(GuardLevel level) {
    switch (level) {
    case GuardLevel::off:
        return QStringLiteral("Don't ask");
    case GuardLevel::ask:
        return QStringLiteral("Ask");
    case GuardLevel::typeName:
        return QStringLiteral("Type the database name");
    }
    return {};
}

} // namespace GuardLevels

GuardLevel DestructiveGuardLevels::defaultLevel(ConnectionColorTag tag) {
    switch (tag) {
    case ConnectionColorTag::none:
    case ConnectionColorTag::development:
        return GuardLevel::off;
    case ConnectionColorTag::test:
    case ConnectionColorTag::staging:
        return GuardLevel::ask;
    case ConnectionColorTag::production:
        return GuardLevel::typeName;
    }
    return GuardLevel::off;
}

QMap<ConnectionColorTag, GuardLevel> DestructiveGuardLevels::defaults() {
    QMap<ConnectionColorTag, GuardLevel> map;
    // Every tag gets an entry here, unlike in levels, which holds just what was set or loaded.
    for (ConnectionColorTag tag : ConnectionColorTags::allCases)
        map.insert(tag, defaultLevel(tag));
    return map;
}

GuardLevel DestructiveGuardLevels::level(ConnectionColorTag tag) const {
    const auto it = levels.constFind(ConnectionColorTags::rawValue(tag));
    return it == levels.cend() ? defaultLevel(tag) : *it;
}

void DestructiveGuardLevels::set(GuardLevel level, ConnectionColorTag tag) {
    // The level is stored even when it equals the default, so a later change to defaultLevel would
    // not reach this tag.
    levels.insert(ConnectionColorTags::rawValue(tag), level);
}

QJsonObject DestructiveGuardLevels::toJson() const {
    QJsonObject map;
    for (auto it = levels.cbegin(); it != levels.cend(); ++it)
        map.insert(it.key(), GuardLevels::rawValue(*it));
    return QJsonObject{{QStringLiteral("levels"), map}};
}

std::expected<DestructiveGuardLevels, QString> DestructiveGuardLevels::fromJson(const QJsonObject& object) {
    const QJsonValue map = object.value(QStringLiteral("levels"));
    if (!map.isObject()) return std::unexpected(QStringLiteral("\"levels\" is missing or not an object"));
    DestructiveGuardLevels result;
    const QJsonObject entries = map.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const auto level = it->isString() ? GuardLevels::fromRawValue(it->toString()) : std::nullopt;
        // One bad entry rejects the whole object. Keys are not checked: an unknown tag name is
        // kept and written back by toJson, though level() never asks for it.
        if (!level) return std::unexpected(QStringLiteral("a guard level is not one of off, ask, typeName"));
        result.levels.insert(it.key(), *level);
    }
    return result;
}

namespace {

const QString bullet = QStringLiteral("\u2022 ");
const QString openQuote = QStringLiteral("\u201C");
const QString closeQuote = QStringLiteral("\u201D");
const QString changesEveryRow = QStringLiteral(" changes every row (no WHERE)");

// Strips outer white space, then any run of brackets at either end, then lowers the case: "
// [Sales] " becomes "sales". Brackets inside the name stay, and so do spaces just inside the outer
// brackets, as the trim is done first.
QString normalisedName(const QString& text) {
    QString trimmed = text.trimmed();
    qsizetype start = 0;
    qsizetype end = trimmed.size();
    const auto isBracket = [](QChar c) { return c == u'[' || c == u']'; };
    while (start < end && isBracket(trimmed.at(start)))
        ++start;
    while (end > start && isBracket(trimmed.at(end - 1)))
        --end;
    return trimmed.mid(start, end - start).toLower();
}

// The first line holding more than white space, trimmed: a piece may open with CR LF or a line of
// spaces, and the prompt quotes the statement, not the blank before it or a stray CR.
QString firstNonEmptyLine(const QString& piece) {
    for (QStringView line : QStringView(piece).split(u'\n')) {
        const QStringView trimmed = Unicode::trimmedWhitespaceAndLineBreaks(line);
        // The view points into piece, so the line is copied out before it is returned.
        if (!trimmed.isEmpty()) return trimmed.toString();
    }
    return {};
}

} // namespace

// A missing database is put into words and the none tag adds no parentheses, so a server "srv1"
// alone gives "srv1 / default database".
QString DestructiveConfirmation::target() const {
    QString text = server + QStringLiteral(" / ") + database.value_or(QStringLiteral("default database"));
    if (environment != ConnectionColorTag::none)
        text += QStringLiteral(" (") + ConnectionColorTags::displayName(environment) + u')';
    return text;
}

QString DestructiveConfirmation::title() const {
    // Destructive statements take precedence in the title; when both kinds are present, the
    // unfiltered writes appear in the message alone.
    if (!statements.isEmpty()) return QStringLiteral("Run destructive statements on ") + target() + u'?';
    return QStringLiteral("Change every row on ") + target() + u'?';
}

QString DestructiveConfirmation::message() const {
    QStringList lines;
    for (const QString& statement : statements)
        lines.append(bullet + statement);
    for (const QString& line : unfilteredWrites)
        lines.append(bullet + openQuote + line + closeQuote + changesEveryRow);
    if (requiredText) {
        // The empty entry becomes a blank line between the list and the typing instruction.
        lines.append(QString());
        lines.append(QStringLiteral("Type ") + *requiredText + QStringLiteral(" to run it."));
    }
    return lines.join(u'\n');
}

QString DestructiveConfirmation::question() const {
    // A lone unfiltered write is asked about in one sentence, such as “DELETE FROM T” changes
    // every row (no WHERE). Run it anyway? Everything else uses the title and the list.
    if (statements.isEmpty() && unfilteredWrites.size() == 1) {
        const QString line = openQuote + unfilteredWrites.front() + closeQuote + changesEveryRow +
                             QStringLiteral(". Run it anyway?");
        if (environment == ConnectionColorTag::production)
            return QStringLiteral("This is a production connection and ") + line;
        return line;
    }
    return title() + u'\n' + message();
}

bool DestructiveConfirmation::accepts(const QString& typed) const {
    // Without a required text, whatever was typed is accepted, even nothing.
    if (!requiredText) return true;
    // Both sides are normalised, so a required "[Sales]" is met by "sales" and the other way
    // round.
    return normalisedName(typed) == normalisedName(*requiredText);
}

// The two settings act independently: with the level off and the DML guard on everyConnection, a
// DELETE without WHERE still gives a confirmation, but one with no text to type. An empty optional
// means that there is nothing to confirm.
std::optional<DestructiveConfirmation>
DestructiveGuard::check(const QStringList& pieces, const QString& server,
                        const std::optional<QString>& database, ConnectionColorTag environment,
                        DMLGuard dmlGuard, const DestructiveGuardLevels& levels) {
    const GuardLevel level = levels.level(environment);
    QStringList statements;
    // A restore over a database, or its drop, destroys that database whichever one the tab is in:
    // its name is the one to type.
    std::optional<QString> destroyedDatabase;
    if (level != GuardLevel::off)
        for (const QString& piece : pieces)
            for (const DestructiveStatement& statement : DestructiveStatements::find(piece)) {
                statements.append(statement.description());
                // The first statement that yields a database decides the name; later ones are
                // still listed in the prompt but don't change it.
                if (!destroyedDatabase) destroyedDatabase = statement.database();
            }

    QStringList unfilteredWrites;
    const bool guardWrites =
        dmlGuard == DMLGuard::everyConnection ||
        (dmlGuard == DMLGuard::productionOnly && environment == ConnectionColorTag::production);
    // A piece adds at most one entry, quoted by its first non-empty line, which need not be the
    // line of the write itself.
    if (guardWrites)
        for (const QString& piece : pieces)
            if (DestructiveStatements::hasUnfilteredWrite(piece))
                unfilteredWrites.append(firstNonEmptyLine(piece));

    if (statements.isEmpty() && unfilteredWrites.isEmpty()) return std::nullopt;

    std::optional<QString> requiredText;
    // With the tab in Sales, a script dropping Archive requires "Archive"; if no statement names a
    // database it is "Sales", and without a tab database the server name. At this level the text
    // is required even when unfiltered writes alone led here.
    if (level == GuardLevel::typeName) requiredText = destroyedDatabase.value_or(database.value_or(server));
    return DestructiveConfirmation{server, database, environment, statements, unfilteredWrites, requiredText};
}

// Returns a confirmation at every level, off included; the level decides only whether the database
// name must be typed.
DestructiveConfirmation DestructiveGuard::restoreOver(const QString& server, const QString& database,
                                                      ConnectionColorTag environment,
                                                      const DestructiveGuardLevels& levels) {
    DestructiveConfirmation out;
    out.server = server;
    out.database = database;
    out.environment = environment;
    out.statements = {QStringLiteral("RESTORE DATABASE ") + database +
                      QStringLiteral(" WITH REPLACE (the existing database is overwritten)")};
    if (levels.level(environment) == GuardLevel::typeName) out.requiredText = database;
    return out;
}

} // namespace orvek
