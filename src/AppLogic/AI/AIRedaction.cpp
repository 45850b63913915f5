#include "AppLogic/AI/AIRedaction.h"

#include "AppLogic/AI/AISQLSegments.h"
#include "SQLKit/Text/Regex.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::AIRedaction {

namespace {

Regex compiled(QStringView pattern) {
    auto regex = Regex::compile(pattern, Regex::Options{.caseInsensitive = true});
    Q_ASSERT(regex.has_value());
    return *regex;
}

const QString blank = u"'\u2026'"_s;
const QString bare = u"\u2026"_s;

// A string literal: N'…' or '…', and "…" (a string while QUOTED_IDENTIFIER is off).
QString quoted() {
    return u"(?:N?'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")"_s;
}

// A string literal inside a string literal, as dynamic SQL writes one: ''…'' with its quotes
// doubled ('''' inside), on one line. Only where the text could not be read as SQL (see below):
// where it can, the literal's own text is read again at its level.
QString doubledQuoted() {
    return u"N?''(?!')(?:[^'\\r\\n]|'''')+''"_s;
}

// What may stand around "=": white space and comments.
QString gap() {
    return u"(?:\\s|/\\*(?:[^*]|\\*(?!/))*\\*/|--[^\\n]*\\n)*"_s;
}

// One positional argument of a procedure call: a literal, a variable, NULL or a bare word.
QString argument() {
    return u"(?:"_s + quoted() + u"|@?\\w+)"_s;
}

// The call of a system procedure, however qualified ("EXEC master.dbo.sp_x", "sys.sp_x").
QString call(QStringView procedure) {
    return u"\\b"_s + procedure.toString() + u"\\s+"_s;
}

// `count` positional arguments and their commas.
QString arguments(int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += argument() + u"\\s*,\\s*"_s;
    return out;
}

// Options whose value is a secret: passwords (logins, users, keys, backups), a credential's secret,
// and the pass phrase and identity a symmetric key is derived from.
QString secretOption() {
    return u"(?:\\b(?:OLD_|MEDIA)?PASSWORD|\\bSECRET|\\bKEY_SOURCE|\\bIDENTITY_VALUE)"_s;
}

// A name that says it holds a secret.
QString secretWord() {
    return u"(?:password|passwd|pwd|secret)"_s;
}

// A column (or a variable) named like a secret: PasswordHash, [user pwd], dbo.Users.secret.
QString secretColumn() {
    return u"(?:\\[[^\\]\\r\\n]*"_s + secretWord() + u"[^\\]\\r\\n]*\\]|\\b\\w*"_s + secretWord() +
           u"\\w*)"_s;
}

// A rule blanks the text its group "v" matched.
struct Rule {
    Regex pattern;
    QString with;
};

Rule rule(const QString& pattern, QString with = blank) {
    return Rule{compiled(pattern), std::move(with)};
}

// The procedures that take a password by position: how many arguments come before it.
struct PositionalPassword {
    QStringView procedure;
    int before;
};
constexpr PositionalPassword positionalPasswords[] = {
    {u"sp_addlogin", 1},          {u"sp_addapprole", 1}, {u"sp_approlepassword", 1},
    {u"sp_addlinkedsrvlogin", 4}, {u"sp_password", 0},   {u"sp_password", 1},
};

const std::vector<Rule>& rules() {
    static const std::vector<Rule> all = [] {
        std::vector<Rule> r;
        // PASSWORD = '…' (logins, users, ENCRYPTION and DECRYPTION BY PASSWORD, OLD_PASSWORD,
        // MEDIAPASSWORD), hashed passwords, SECRET = '…', KEY_SOURCE and IDENTITY_VALUE. The form
        // inside dynamic SQL comes first, so that text that cannot be read as SQL keeps its
        // doubled quotes; the plain rule after it leaves what that one blanked alone.
        r.push_back(
            rule(u"(?:"_s + secretOption() + gap() + u"="_s + gap() + u")(?<v>"_s + doubledQuoted() + u")"_s,
                 u"''\u2026''"_s));
        r.push_back(rule(u"(?:"_s + secretOption() + gap() + u"="_s + gap() + u")(?!''\u2026'')(?<v>"_s +
                         quoted() + u"|0x[0-9A-F]*)"_s));
        // A literal given to, compared with or matched against a column named like a secret, either
        // way round.
        r.push_back(
            rule(secretColumn() +
                 u"\\s*(?:=|<>|!=|\\bNOT\\s+LIKE\\b|\\bLIKE\\b)\\s*(?!''\u2026'')(?<v>N?'(?:[^']|'')*')"_s));
        r.push_back(rule(u"(?<v>N?'(?:[^']|'')*')\\s*(?:=|<>|!=)\\s*"_s + secretColumn() + u"(?![\\w(])"_s));
        // Passwords passed by position: sp_addlinkedsrvlogin's fifth argument, sp_setapprole's
        // second (also as the ODBC escape {Encrypt N'…'}), sp_password's first two, and the second
        // of sp_addlogin, sp_addapprole and sp_approlepassword.
        for (const PositionalPassword& p : positionalPasswords)
            r.push_back(rule(call(p.procedure) + arguments(p.before) + u"(?<v>"_s + quoted() + u")"_s));
        r.push_back(rule(call(u"sp_setapprole") + arguments(1) + u"(?<v>"_s + quoted() +
                         u"|\\{\\s*Encrypt\\s+N\\s*"_s + quoted() + u"\\s*\\})"_s));
        // OPENROWSET's own form of a server, a user and a password: 'server'; 'user'; 'password'.
        r.push_back(rule(u"\\bOPENROWSET\\s*\\(\\s*"_s + quoted() + u"\\s*,\\s*"_s + quoted() +
                         u"\\s*;\\s*"_s + quoted() + u"\\s*;\\s*(?<v>"_s + quoted() + u")"_s));
        // Password=… and Pwd=… inside connection strings (@provstr, OPENROWSET), up to the next ";"
        // or quote, or a value in braces or double quotes. Right after a ";", a quote or the start of
        // a literal's own text the key can only be a connection string's, so its value may begin
        // with "@".
        r.push_back(rule(u"(?:\\A|[;'\"])\\s*(?:password|pwd)\\s*=\\s*(?!--|/\\*)"_s +
                             u"(?<v>\\{[^}]*\\}|\"(?:[^\"]|\"\")*\"|[^;'\"\\s\u2026][^;'\"]*)"_s,
                         bare));
        // Elsewhere a comment after "=" belongs to T-SQL, whose literal the rules above blanked, and
        // "pwd = @x" is T-SQL comparing a column with a variable; what the rule above blanked stays.
        r.push_back(rule(
            u"\\b(?:password|pwd)\\s*=\\s*(?!--|/\\*|\u2026)(?<v>\\{[^}]*\\}|[^;'\"\\s@][^;'\"]*)"_s, bare));
        // The password of a command line: sqlcmd, osql, isql and bcp (also run by xp_cmdshell or a
        // job step), and sqlcmd's own :connect. -P is case-sensitive there (-p is another option).
        r.push_back(rule(
            u"(?:\\b(?:sqlcmd|osql|isql|bcp)\\b|(?<![\\w:]):connect\\b)[^\\r\\n]*?\\s(?-i:-P)\\s*(?!\\$\\()"_s
            u"(?<v>\"[^\"\\r\\n]*\"|'[^'\\r\\n]*'|[^\\s'\"]+)"_s,
            bare));
        // "password": "…" in JSON and <password>…</password> in XML, under any key or element named
        // like a secret.
        r.push_back(rule(u"\"[^\"\\\\\\r\\n]*"_s + secretWord() +
                             u"[^\"\\\\\\r\\n]*\"\\s*:\\s*(?<v>\"(?:[^\"\\\\]|\\\\.)*\")"_s,
                         u"\"\u2026\""_s));
        r.push_back(rule(u"<(?<tag>[\\w:.-]*"_s + secretWord() +
                             u"[\\w:.-]*)(?:\\s[^<>]*)?>(?<v>[^<]*[^<\\s\u2026][^<]*)</\\k<tag>\\s*>"_s,
                         bare));
        return r;
    }();
    return all;
}

// ---------------------------------------------------------------------------------------------
// Variables that carry a secret.

bool looksSecret(QStringView name) {
    static const Regex word = compiled(secretWord());
    return word.contains(name);
}

// The text from `from` that an assignment gives its variable: up to the end of the statement, a
// comma or a condition's AND/OR outside parentheses, or a line break that does not go on with an
// operator. The literals in it (their ranges) and the variables it reads.
struct Expression {
    std::vector<TextRange> literals;
    QStringList variables;
};

bool isWord(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'@' || c == u'#' || c == u'$';
}

Expression expressionAt(QStringView text, qsizetype from) {
    static const QSet<QString> stops{
        u"SET"_s,   u"SELECT"_s, u"DECLARE"_s,   u"EXEC"_s,   u"EXECUTE"_s,  u"CREATE"_s, u"ALTER"_s,
        u"DROP"_s,  u"IF"_s,     u"ELSE"_s,      u"PRINT"_s,  u"GO"_s,       u"WHILE"_s,  u"BEGIN"_s,
        u"END"_s,   u"RETURN"_s, u"INSERT"_s,    u"UPDATE"_s, u"DELETE"_s,   u"FROM"_s,   u"WHERE"_s,
        u"AND"_s,   u"OR"_s,     u"THEN"_s,      u"WHEN"_s,   u"OPEN"_s,     u"WITH"_s,   u"USE"_s,
        u"MERGE"_s, u"GRANT"_s,  u"RAISERROR"_s, u"THROW"_s,  u"TRUNCATE"_s, u"INTO"_s,   u"ORDER"_s,
        u"GROUP"_s, u"UNION"_s,
    };
    Expression out;
    constexpr qsizetype reach = 8000;
    const qsizetype end = std::min(text.size(), from + reach);
    int depth = 0;
    bool first = true;
    QChar last;
    qsizetype i = from;
    while (i < end) {
        const QChar c = text[i];
        if (c == u'\n' && depth == 0) {
            qsizetype next = i + 1;
            while (next < end && text[next].isSpace())
                ++next;
            const bool goesOn = last == u'+' || last == u',' || last == u'(' || last == u'=' ||
                                (next < end && (text[next] == u'+' || text[next] == u')'));
            if (!goesOn && !first) break;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < end && text[i + 1] == u'-') {
            while (i < end && text[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < end && text[i + 1] == u'*') {
            const qsizetype close = AISQLSegments::blockCommentEnd(text, i);
            if (close < 0) break;
            i = close;
            continue;
        }
        if (c == u'\'' || c == u'"' || ((c == u'N' || c == u'n') && i + 1 < end && text[i + 1] == u'\'')) {
            const qsizetype open = c == u'"' ? i : (c == u'\'' ? i : i + 1);
            const qsizetype close = AISQLSegments::quotedEnd(text, open);
            if (close < 0) break;
            out.literals.push_back({i, close});
            i = close;
            last = u'\'';
            first = false;
            continue;
        }
        if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            if (depth == 0) break;
            --depth;
        } else if ((c == u';' || c == u',') && depth == 0) {
            break;
        } else if (isWord(c)) {
            qsizetype j = i;
            while (j < end && isWord(text[j]))
                ++j;
            const QString word = text.mid(i, j - i).toString();
            if (word.startsWith(u'@')) {
                out.variables.append(word);
            } else if (depth == 0 && !first && stops.contains(word.toUpper())) {
                break;
            }
            i = j;
            last = text[j - 1];
            first = false;
            continue;
        }
        last = c;
        first = false;
        ++i;
    }
    return out;
}

// Where variables are given a value: SET @v = …, SET @v += …, SELECT @v = …, DECLARE @v type = …,
// and a named argument @v = …; each variable (lower-cased) with the position after its "=".
struct Assignment {
    QString variable;
    qsizetype value;
};

std::vector<Assignment> assignmentsIn(QStringView text) {
    static const Regex pattern =
        compiled(u"(?<![\\w@#$])(@\\w+)(?![\\w@#$])(?:\\s+(?:AS\\s+)?\\w+(?:\\s*\\([^()]*\\))?)?"_s + gap() +
                 u"(?:\\+|\\|)?="_s + gap());
    std::vector<Assignment> out;
    for (const RegexMatch& match : pattern.allMatches(text))
        out.push_back({match.captured(text, 1).toString().toLower(), match.range.end});
    return out;
}

// Every variable of the text that carries a secret: one named like a secret, one given as a
// password, secret or key phrase (also by position to the procedures that take one, or joined into
// dynamic SQL after PASSWORD = '), a parameter sp_executesql passes into such a place, and one whose
// value goes into such a variable.
QSet<QString> carriersOf(const QStringList& levels) {
    static const std::vector<Regex> handedOn = [] {
        std::vector<Regex> r;
        r.push_back(compiled(u"@\\w*"_s + secretWord() + u"\\w*"_s));
        r.push_back(compiled(u"(?:"_s + secretOption() + u"|"_s + secretColumn() + u")"_s + gap() + u"="_s +
                             gap() + u"(@\\w+)"_s));
        // Joined into dynamic SQL: PASSWORD = ''' + @v, also through QUOTENAME(@v, '''').
        r.push_back(compiled(secretOption() + gap() + u"="_s + gap() +
                             u"N?'+\\s*\\+\\s*(?:QUOTENAME\\s*\\(\\s*)?(@\\w+)"_s));
        for (const PositionalPassword& p : positionalPasswords)
            r.push_back(compiled(call(p.procedure) + arguments(p.before) + u"(@\\w+)"_s));
        r.push_back(compiled(call(u"sp_setapprole") + arguments(1) + u"(@\\w+)"_s));
        return r;
    }();
    QSet<QString> carriers;
    for (const QString& text : levels)
        for (const Regex& pattern : handedOn)
            for (const RegexMatch& match : pattern.allMatches(text))
                carriers.insert(
                    match.captured(text, pattern.captureCount() >= 1 ? 1 : 0).toString().toLower());
    // What flows into a carrier carries the secret too.
    std::vector<std::pair<QString, std::vector<Assignment>>> assignments;
    for (const QString& text : levels)
        assignments.emplace_back(text, assignmentsIn(text));
    for (bool grew = true; grew && carriers.size() < 1000;) {
        grew = false;
        for (const auto& [text, given] : assignments)
            for (const Assignment& a : given) {
                if (!carriers.contains(a.variable)) continue;
                for (const QString& read : expressionAt(text, a.value).variables)
                    if (!carriers.contains(read.toLower())) {
                        carriers.insert(read.toLower());
                        grew = true;
                    }
            }
    }
    return carriers;
}

// Whether a literal's or comment's own text has anything a rule looks for: "=", ":" (JSON, sqlcmd),
// "<" (XML), "-P", a system procedure, OPENROWSET, INSERT or LIKE. Most literals (names, labels,
// patterns) have none and are passed over without running the rules.
bool mayHoldSecret(QStringView text) {
    for (const QChar c : text)
        if (c == u'=' || c == u':' || c == u'<') return true;
    for (const QStringView word : {u"-P", u"sp_", u"OPENROWSET", u"INSERT", u"LIKE"})
        if (text.contains(word, Qt::CaseInsensitive)) return true;
    return false;
}

// The text and, as far as it reads as SQL, the own text of each literal and comment in it, level
// by level: a variable may be given as a password inside dynamic SQL and its value outside.
void collectLevels(QStringView text, int depth, QStringList& levels) {
    levels.append(text.toString());
    const auto segments = AISQLSegments::segments(text);
    if (!segments || depth > 8) return;
    for (const AISQLSegments::Segment& s : *segments) {
        if (s.kind == AISQLSegments::Segment::Kind::code ||
            s.kind == AISQLSegments::Segment::Kind::bracketed || s.inner.length() < 3)
            continue;
        const QStringView inner = text.mid(s.inner.start, s.inner.length());
        if (!mayHoldSecret(inner)) continue;
        const bool literal =
            s.kind == AISQLSegments::Segment::Kind::single || s.kind == AISQLSegments::Segment::Kind::doubled;
        collectLevels(literal ? AISQLSegments::unquoted(inner, s.quote) : inner.toString(), depth + 1,
                      levels);
    }
}

// sqlcmd variables that carry a secret: named like one, or used as a password ($(name) after
// PASSWORD = or -P, or given to a variable that carries one); the pattern of each one's :setvar line.
std::vector<Regex> scriptingVariablesOf(const QStringList& levels, const QSet<QString>& carriers) {
    static const std::vector<Regex> used{
        compiled(u"^[ \\t]*:setvar[ \\t]+(\\w*"_s + secretWord() + u"\\w*)"_s),
        compiled(u"(?:"_s + secretOption() + u"|"_s + secretColumn() + u")\\s*=\\s*N?'?\\$\\((\\w+)\\)"_s),
        compiled(u"(?-i:-P)\\s*\"?\\$\\((\\w+)\\)"_s),
    };
    static const Regex given = compiled(u"(@\\w+)\\s*=\\s*N?'?\\$\\((\\w+)\\)"_s);
    QStringList names;
    const auto add = [&names](const QString& name) {
        if (!names.contains(name, Qt::CaseInsensitive)) names.append(name);
    };
    for (const QString& text : levels) {
        for (const Regex& pattern : used)
            for (const RegexMatch& match : pattern.allMatches(text))
                add(match.captured(text, 1).toString());
        for (const RegexMatch& match : given.allMatches(text))
            if (carriers.contains(match.captured(text, 1).toString().toLower()))
                add(match.captured(text, 2).toString());
    }
    std::vector<Regex> out;
    for (const QString& name : names)
        out.push_back(compiled(u"^[ \\t]*:setvar[ \\t]+"_s + Regex::escaped(name) +
                               u"[ \\t]+(?<v>\"[^\"\\r\\n]*\"|\\S+)"_s));
    return out;
}

struct Secrets {
    QSet<QString> variables; // lower-cased
    std::vector<Regex> scriptingVariables;

    bool carries(const QString& variable) const { return variables.contains(variable.toLower()); }
};

// ---------------------------------------------------------------------------------------------
// Blanking at one level of text.

struct Blank {
    TextRange range;
    QString with;
};

// The ranges each rule blanks in the text, accepted by `fits`.
template <typename Fits>
std::vector<Blank> blanksOf(QStringView text, const Secrets& secrets, Fits fits) {
    std::vector<Blank> out;
    const auto take = [&](TextRange range, const QString& with) {
        if (range.length() <= 0 || !fits(range)) return;
        if (text.mid(range.start, range.length()) == with) return;
        for (const Blank& b : out)
            if (b.range.start < range.end && range.start < b.range.end) return;
        out.push_back({range, with});
    };
    for (const Rule& r : rules()) {
        const int v = r.pattern.groupNumber(u"v");
        for (const RegexMatch& match : r.pattern.allMatches(text))
            if (const auto range = match.group(v)) take(*range, r.with);
    }
    // The literals a carrier is given, whether one or several joined (+, CONCAT, a subquery).
    for (const Assignment& a : assignmentsIn(text))
        if (secrets.variables.contains(a.variable))
            for (const TextRange& literal : expressionAt(text, a.value).literals)
                take(literal, blank);
    // sp_executesql's values passed by position, for the parameters that carry a secret.
    static const Regex executeSQL = compiled(u"\\bsp_executesql\\s+"_s);
    for (const RegexMatch& match : executeSQL.allMatches(text)) {
        const std::vector<TextRange> args = AISQLSegments::positionalArguments(text, match.range.end);
        if (args.size() < 3) continue;
        const QStringView definitions = text.mid(args[1].start, args[1].length());
        static const Regex parameter = compiled(u"@\\w+"_s);
        const std::vector<RegexMatch> parameters = parameter.allMatches(definitions);
        for (size_t i = 2; i < args.size() && i - 2 < parameters.size(); ++i) {
            const QString name = parameters[i - 2].captured(definitions).toString();
            const QStringView value = text.mid(args[i].start, args[i].length());
            const bool literal = value.startsWith(u'\'') || value.startsWith(u'"') ||
                                 value.startsWith(u"N'", Qt::CaseInsensitive);
            if (literal && (looksSecret(name) || secrets.carries(name))) take(args[i], blank);
        }
    }
    // INSERT's values for the columns named like a secret, in every row of VALUES.
    static const Regex insert =
        compiled(u"\\bINSERT\\s+(?:INTO\\s+)?(?:[\\w.#@]|\\[[^\\]]*\\]|\"[^\"]*\")+\\s*(?=\\()"_s);
    for (const RegexMatch& match : insert.allMatches(text)) {
        qsizetype at = match.range.end;
        const std::vector<TextRange> columns = AISQLSegments::listItems(text, at, at);
        std::vector<size_t> secret;
        for (size_t i = 0; i < columns.size(); ++i)
            if (looksSecret(text.mid(columns[i].start, columns[i].length()))) secret.push_back(i);
        if (secret.empty()) continue;
        static const Regex valuesStart = compiled(u"\\A\\s*VALUES\\s*\\("_s);
        const QStringView rest = text.mid(at);
        const auto start = valuesStart.firstMatch(rest);
        if (!start) continue;
        at += start->range.end - 1;
        for (;;) {
            qsizetype end = at;
            const std::vector<TextRange> row = AISQLSegments::listItems(text, at, end);
            if (row.empty()) break;
            for (const size_t i : secret)
                if (i < row.size())
                    for (const TextRange& literal : expressionAt(text, row[i].start).literals)
                        if (literal.end <= row[i].end) take(literal, blank);
            qsizetype next = end;
            while (next < text.size() && text[next].isSpace())
                ++next;
            if (next >= text.size() || text[next] != u',') break;
            ++next;
            while (next < text.size() && text[next].isSpace())
                ++next;
            if (next >= text.size() || text[next] != u'(') break;
            at = next;
        }
    }
    // :setvar of a sqlcmd variable that carries a secret.
    for (const Regex& setvar : secrets.scriptingVariables)
        for (const RegexMatch& match : setvar.allMatches(text))
            if (const auto range = match.group(1)) take(*range, u"\"\u2026\""_s);
    std::sort(out.begin(), out.end(),
              [](const Blank& a, const Blank& b) { return a.range.start < b.range.start; });
    return out;
}

QString applied(QStringView text, const std::vector<Blank>& blanks) {
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const Blank& b : blanks) {
        out += text.mid(at, b.range.start - at);
        out += b.with;
        at = b.range.end;
    }
    out += text.mid(at);
    return out;
}

QString redactLevel(QStringView text, const Secrets& secrets, int depth);

// Text that reads as SQL: each literal, quoted name and comment is read again at its own level
// (dynamic SQL, connection strings, commented-out code), and what the rules blank at this level
// must be a whole literal or lie in the code between them, so the SQL stays as well-formed as it
// was whatever the nesting. Text that does not read as SQL (prose with apostrophes) is blanked
// where the rules match.
QString redactLevel(QStringView text, const Secrets& secrets, int depth) {
    const std::optional<std::vector<AISQLSegments::Segment>> segments = AISQLSegments::segments(text);
    if (!segments || depth > 8) {
        QString out = text.toString();
        // Twice: a rule may match only once an earlier one has blanked its neighbour.
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<Blank> blanks = blanksOf(out, secrets, [](TextRange) { return true; });
            if (blanks.empty()) break;
            out = applied(out, blanks);
        }
        return out;
    }
    // Inner levels first.
    QString rebuilt;
    rebuilt.reserve(text.size());
    for (const AISQLSegments::Segment& s : *segments) {
        const QStringView whole = text.mid(s.range.start, s.range.length());
        if (s.kind == AISQLSegments::Segment::Kind::code ||
            s.kind == AISQLSegments::Segment::Kind::bracketed) {
            rebuilt += whole;
            continue;
        }
        const QStringView inner = text.mid(s.inner.start, s.inner.length());
        // Too short to hold a secret and what names it, or nothing a rule looks for.
        if (inner.size() < 3 || !mayHoldSecret(inner)) {
            rebuilt += whole;
            continue;
        }
        QString content =
            s.kind == AISQLSegments::Segment::Kind::single || s.kind == AISQLSegments::Segment::Kind::doubled
                ? AISQLSegments::unquoted(inner, s.quote)
                : inner.toString();
        const QString redacted = redactLevel(content, secrets, depth + 1);
        if (redacted == content) {
            rebuilt += whole;
            continue;
        }
        QString replacement;
        switch (s.kind) {
        case AISQLSegments::Segment::Kind::single:
        case AISQLSegments::Segment::Kind::doubled:
            replacement = AISQLSegments::requoted(redacted, s.quote);
            break;
        case AISQLSegments::Segment::Kind::lineComment:
            replacement = redacted.contains(u'\n') ? QString() : redacted;
            break;
        case AISQLSegments::Segment::Kind::blockComment:
            replacement = redacted.contains(u"*/"_s) || redacted.contains(u"/*"_s) ? QString() : redacted;
            break;
        default:
            break;
        }
        if (replacement.isNull()) {
            rebuilt += whole;
            continue;
        }
        rebuilt += text.mid(s.range.start, s.inner.start - s.range.start);
        rebuilt += replacement;
        rebuilt += text.mid(s.inner.end, s.range.end - s.inner.end);
    }
    // Then this level: a blank may replace a whole literal or sit in code, never cut across quotes.
    const std::optional<std::vector<AISQLSegments::Segment>> now = AISQLSegments::segments(rebuilt);
    if (!now) return rebuilt;
    QString out = rebuilt;
    for (int pass = 0; pass < 2; ++pass) {
        const std::optional<std::vector<AISQLSegments::Segment>> parts = AISQLSegments::segments(out);
        if (!parts) break;
        // Code may be cut anywhere; a literal, name or comment only taken whole.
        const auto fits = [&parts](TextRange range) {
            for (const AISQLSegments::Segment& s : *parts) {
                if (s.kind == AISQLSegments::Segment::Kind::code) continue;
                if (s.range.end <= range.start || s.range.start >= range.end) continue;
                if (s.range.start < range.start || s.range.end > range.end) return false;
            }
            return true;
        };
        const std::vector<Blank> blanks = blanksOf(out, secrets, fits);
        if (blanks.empty()) break;
        out = applied(out, blanks);
    }
    return out;
}

} // namespace

QString redact(const QString& text) {
    static const std::vector<std::pair<Regex, QString>> replacements{
        {compiled(u"(?i)(\\bvalues?:?\\s*(?:is\\s*)?)N?'(?:[^']|'')*'"), u"$1'\u2026'"_s},
        {compiled(u"(?i)(\\bvalues?:?\\s*(?:is\\s*)?)\\([^()]*\\)"), u"$1(\u2026)"_s},
    };
    QString out = text;
    for (const auto& [pattern, with] : replacements)
        out = pattern.replaceAll(out, with);
    return out;
}

QString redactSecrets(const QString& text) {
    QStringList levels;
    collectLevels(text, 0, levels);
    QSet<QString> carriers = carriersOf(levels);
    std::vector<Regex> scripting = scriptingVariablesOf(levels, carriers);
    const Secrets secrets{std::move(carriers), std::move(scripting)};
    return redactLevel(text, secrets, 0);
}

} // namespace orvek::AIRedaction
