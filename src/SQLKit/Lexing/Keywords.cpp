/*
 * Tells whether a word is a T-SQL reserved word, contextual word, function name or data type. Four
 * constant lists feed two forms: KeywordTable merges them into one hash table with a flag bit per
 * list, and makeSet() turns a single list into a QSet. The yes-or-no tests upper-case the word
 * into a stack buffer, look it up in the table and check its bits, while the set accessors bypass
 * the table. Table and sets are built on first use and stay unchanged afterwards.
 */
#include "SQLKit/Lexing/Keywords.h"

#include "SQLKit/Text/WordTable.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvek {
namespace {

// Entries here and in the next three lists must be upper-case ASCII and no longer than
// KeywordTable::maxWordLength. Lookups compare the upper-cased word exactly, so an entry written
// in lower case would never be found. Order has no effect on the results.
constexpr std::string_view reservedWords[] = {
    "ADD",         "ALL",         "ALTER",       "AND",
    "ANY",         "AS",          "ASC",         "AUTHORIZATION",
    "BACKUP",      "BEGIN",       "BETWEEN",     "BREAK",
    "BROWSE",      "BULK",        "BY",          "CASCADE",
    "CASE",        "CHECK",       "CHECKPOINT",  "CLOSE",
    "CLUSTERED",   "COLLATE",     "COLUMN",      "COMMIT",
    "COMPUTE",     "CONSTRAINT",  "CONTAINS",    "CONTINUE",
    "CREATE",      "CROSS",       "CURRENT",     "CURSOR",
    "DATABASE",    "DEALLOCATE",  "DECLARE",     "DEFAULT",
    "DELETE",      "DENY",        "DESC",        "DISTINCT",
    "DISTRIBUTED", "DOUBLE",      "DROP",        "ELSE",
    "END",         "ERRLVL",      "ESCAPE",      "EXCEPT",
    "EXEC",        "EXECUTE",     "EXISTS",      "EXIT",
    "EXTERNAL",    "FETCH",       "FILE",        "FILLFACTOR",
    "FOR",         "FOREIGN",     "FROM",        "FULL",
    "FUNCTION",    "GOTO",        "GRANT",       "GROUP",
    "HAVING",      "HOLDLOCK",    "IDENTITY",    "IDENTITY_INSERT",
    "IF",          "IN",          "INDEX",       "INNER",
    "INSERT",      "INTERSECT",   "INTO",        "IS",
    "JOIN",        "KEY",         "KILL",        "LEFT",
    "LIKE",        "MERGE",       "NOCHECK",     "NONCLUSTERED",
    "NOT",         "NULL",        "OF",          "OFF",
    "OFFSETS",     "ON",          "OPEN",        "OPTION",
    "OR",          "ORDER",       "OUTER",       "OVER",
    "PERCENT",     "PIVOT",       "PLAN",        "PRIMARY",
    "PRINT",       "PROC",        "PROCEDURE",   "RAISERROR",
    "READ",        "RECONFIGURE", "REFERENCES",  "RETURN",
    "REVERT",      "REVOKE",      "RIGHT",       "ROLLBACK",
    "ROWCOUNT",    "RULE",        "SAVE",        "SCHEMA",
    "SELECT",      "SET",         "SHUTDOWN",    "SOME",
    "STATISTICS",  "TABLE",       "TABLESAMPLE", "THEN",
    "TO",          "TOP",         "TRAN",        "TRANSACTION",
    "TRIGGER",     "TRUNCATE",    "UNION",       "UNIQUE",
    "UNPIVOT",     "UPDATE",      "USE",         "VALUES",
    "VIEW",        "WAITFOR",     "WHEN",        "WHERE",
    "WHILE",       "WITH",        "WITHIN",
};

// These words make isKeyword() true but isReserved() false, so a caller can tell them from the
// list above.
constexpr std::string_view contextualWords[] = {
    "APPLY",    "CATCH",     "DELAY",   "ENCRYPTION", "FIRST", "INCLUDE",       "MATCHED",    "NEXT",
    "NOCOUNT",  "NOLOCK",    "NOWAIT",  "OFFSET",     "ONLY",  "OUT",           "OUTPUT",     "PARTITION",
    "READONLY", "RECOMPILE", "RETURNS", "ROW",        "ROWS",  "SCHEMABINDING", "SOURCE",     "TARGET",
    "THROW",    "TIES",      "TIME",    "TRY",        "TYPE",  "USING",         "XACT_ABORT",
};

// A word may also stand in another list: LEFT and RIGHT are reserved words too, and both
// isReserved() and isFunction() hold for them.
constexpr std::string_view functionWords[] = {
    "ABS",
    "AVG",
    "CAST",
    "CEILING",
    "CHARINDEX",
    "CHECKSUM",
    "COALESCE",
    "CONCAT",
    "CONCAT_WS",
    "CONVERT",
    "COUNT",
    "COUNT_BIG",
    "CURRENT_TIMESTAMP",
    "CURRENT_USER",
    "DATEADD",
    "DATEDIFF",
    "DATEFROMPARTS",
    "DATENAME",
    "DATEPART",
    "DAY",
    "DB_ID",
    "DB_NAME",
    "DENSE_RANK",
    "EOMONTH",
    "ERROR_MESSAGE",
    "ERROR_NUMBER",
    "FLOOR",
    "FORMAT",
    "GETDATE",
    "GETUTCDATE",
    "GREATEST",
    "IIF",
    "ISNULL",
    "ISJSON",
    "JSON_QUERY",
    "JSON_VALUE",
    "LAG",
    "LEAD",
    "LEAST",
    "LEFT",
    "LEN",
    "LOWER",
    "LTRIM",
    "MAX",
    "MIN",
    "MONTH",
    "NEWID",
    "NTILE",
    "NULLIF",
    "OBJECT_ID",
    "OBJECT_NAME",
    "OPENJSON",
    "PATINDEX",
    "RANK",
    "REPLACE",
    "REPLICATE",
    "REVERSE",
    "RIGHT",
    "ROUND",
    "ROW_NUMBER",
    "RTRIM",
    "SCOPE_IDENTITY",
    "SESSION_USER",
    "SPACE",
    "STRING_AGG",
    "STRING_SPLIT",
    "STUFF",
    "SUBSTRING",
    "SUM",
    "SUSER_SNAME",
    "SYSDATETIME",
    "SYSDATETIMEOFFSET",
    "SYSTEM_USER",
    "TRANSLATE",
    "TRIM",
    "TRY_CAST",
    "TRY_CONVERT",
    "TRY_PARSE",
    "UPPER",
    "USER_NAME",
    "YEAR",
    "STDEV",
    "VAR",
    "CHOOSE",
    "SIGN",
    "POWER",
    "SQRT",
};

// MAX is listed for types such as VARCHAR(MAX) and is a function name as well.
constexpr std::string_view dataTypeWords[] = {
    "BIGINT",        "BINARY",
    "BIT",           "CHAR",
    "DATE",          "DATETIME",
    "DATETIME2",     "DATETIMEOFFSET",
    "DECIMAL",       "FLOAT",
    "INT",           "MONEY",
    "NCHAR",         "NUMERIC",
    "NVARCHAR",      "REAL",
    "SMALLDATETIME", "SMALLINT",
    "SMALLMONEY",    "SQL_VARIANT",
    "TINYINT",       "UNIQUEIDENTIFIER",
    "VARBINARY",     "VARCHAR",
    "XML",           "MAX",
    "TEXT",          "NTEXT",
    "IMAGE",         "GEOGRAPHY",
    "GEOMETRY",      "HIERARCHYID",
    "ROWVERSION",    "TIMESTAMP",
};

// Each value is a bit of its own, so one byte can hold any mix: LEFT has 1 | 4 = 5 and MAX has 4 |
// 8 = 12. A further list would need the next free bit, 16.
enum Flag : std::uint8_t { reservedFlag = 1, contextualFlag = 2, functionFlag = 4, dataTypeFlag = 8 };

// Every word of the four lists in one open-addressing table, with the sets it belongs to as flags:
// the lexer's keyword test is one upper-casing into a stack buffer and one probe.
class KeywordTable {
public:
    // Size of the buffer in flagsOf(). The longest entries, such as SYSDATETIMEOFFSET, have 17
    // letters; raise this before adding one of more than 32.
    static constexpr size_t maxWordLength = 32;

    KeywordTable() {
        addAll(reservedWords, reservedFlag);
        addAll(contextualWords, contextualFlag);
        addAll(functionWords, functionFlag);
        addAll(dataTypeWords, dataTypeFlag);
    }

    // `upper` holds upper-case ASCII.
    std::uint8_t flags(std::string_view upper) const {
        // Linear probing, wrapping from the last slot to the first through the mask. An unknown
        // word is recognised only by reaching a free slot, so the table must never fill up or this
        // loop would not end.
        for (size_t i = hash(upper) & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.word.empty()) return 0;
            if (slot.word == upper) return slot.flags;
        }
    }

private:
    struct Slot {
        // Views string literals, which live as long as the program, so nothing is copied. An empty
        // word marks a free slot.
        std::string_view word;
        std::uint8_t flags = 0;
    };
    static constexpr size_t slotCount = 1024; // a power of two, well above the ~290 words
    // Works as a remainder only for a power of two: hash & 1023 equals hash % 1024.
    static constexpr size_t mask = slotCount - 1;

    static size_t hash(std::string_view s) {
        // The 32-bit FNV-1a hash, where unsigned overflow wraps by design. Inserting and looking
        // up must both use it, or stored words would be sought in the wrong place.
        std::uint32_t h = 2166136261u;
        for (char c : s)
            h = (h ^ std::uint8_t(c)) * 16777619u;
        return h;
    }

    template <size_t N>
    void addAll(const std::string_view (&words)[N], std::uint8_t flag) {
        for (std::string_view w : words) {
            // Follows the same probe order as flags(). Nothing is ever removed, so no gap can open
            // between a word's home slot and the slot it landed in.
            for (size_t i = hash(w) & mask;; i = (i + 1) & mask) {
                if (m_slots[i].word.empty()) {
                    m_slots[i] = {w, flag};
                    break;
                }
                // A word from an earlier list gains a bit instead of a second slot. flags() stops
                // at the first match, so the bits of a second slot would never be seen.
                if (m_slots[i].word == w) {
                    m_slots[i].flags |= flag;
                    break;
                }
            }
        }
    }

    std::array<Slot, slotCount> m_slots{};
};

const KeywordTable& table() {
    // Built by the first caller; the language makes this initialisation safe across threads, and
    // the table is only read afterwards.
    static const KeywordTable t;
    return t;
}

std::uint8_t flagsOf(QStringView word) {
    char buf[KeywordTable::maxWordLength];
    const auto upper = asciiUpperCased(word, buf);
    // No upper-cased form, or an empty one, means no flags, so each test answers false for such a
    // word.
    return upper && !upper->empty() ? table().flags(*upper) : 0;
}

template <size_t N>
QSet<QString> makeSet(const std::string_view (&words)[N]) {
    QSet<QString> set;
    // Makes room for the whole list at once, so the set need not rehash while it is filled.
    set.reserve(qsizetype(N));
    for (std::string_view w : words)
        set.insert(QString::fromLatin1(w.data(), qsizetype(w.size())));
    return set;
}

} // namespace

const QSet<QString>& Keywords::reserved() {
    // Unlike isReserved(), a lookup in this set is case-sensitive: it holds "SELECT" but not
    // "select". The reference stays valid until the program's static objects are destroyed.
    static const QSet<QString> set = makeSet(reservedWords);
    return set;
}

const QSet<QString>& Keywords::contextual() {
    static const QSet<QString> set = makeSet(contextualWords);
    return set;
}

const QSet<QString>& Keywords::functions() {
    static const QSet<QString> set = makeSet(functionWords);
    return set;
}

const QSet<QString>& Keywords::dataTypes() {
    static const QSet<QString> set = makeSet(dataTypeWords);
    return set;
}

bool Keywords::isKeyword(QStringView word) {
    // Either bit is enough. OUTPUT has 2 and LEFT has 5, so both pass the mask 3, while MAX with
    // 12 does not.
    return flagsOf(word) & (reservedFlag | contextualFlag);
}
bool Keywords::isReserved(QStringView word) {
    return flagsOf(word) & reservedFlag;
}
bool Keywords::isContextual(QStringView word) {
    return flagsOf(word) & contextualFlag;
}
bool Keywords::isFunction(QStringView word) {
    return flagsOf(word) & functionFlag;
}
bool Keywords::isDataType(QStringView word) {
    return flagsOf(word) & dataTypeFlag;
}

} // namespace orvek
