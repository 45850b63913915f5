#include "AppLogic/AI/AIRedaction.h"

#include "SQLKit/Text/Regex.h"

#include <QStringList>

#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::AIRedaction {

namespace {

struct Replacement {
    Regex pattern;
    QString with;
};

Regex compiled(QStringView pattern) {
    auto regex = Regex::compile(pattern, Regex::Options{.caseInsensitive = true});
    Q_ASSERT(regex.has_value());
    return *regex;
}

QString apply(const std::vector<Replacement>& replacements, QString text) {
    for (const auto& r : replacements)
        text = r.pattern.replaceAll(text, r.with);
    return text;
}

// A string literal: N'…' or '…', and "…" (a string while QUOTED_IDENTIFIER is off).
QString quoted() {
    return u"(?:N?'(?:[^']|'')*'|\"(?:[^\"]|\"\")*\")"_s;
}

// A string literal inside a string literal, as dynamic SQL writes one: ''…'' with its quotes
// doubled ('''' inside), on one line.
QString doubledQuoted() {
    return u"N?''(?:[^'\\r\\n]|'''')+''"_s;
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
    return u"(\\b"_s + procedure.toString() + u"\\s+"_s;
}

// `count` positional arguments and their commas.
QString arguments(int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += argument() + u"\\s*,\\s*"_s;
    return out;
}

// Variables that hand a secret on: PASSWORD = @v, SECRET = @v, @…password… = @v. Whatever their
// names, the literals they are given (DECLARE @v type = '…', SET @v = '…', SELECT @v = '…') are
// blanked as the secret itself would be.
QString blankCarriers(QString text) {
    static const Regex handedOn =
        compiled(u"(?:\\b(?:OLD_|MEDIA)?PASSWORD|\\bSECRET|@\\w*(?:password|passwd|pwd|secret)\\w*)"_s +
                 gap() + u"="_s + gap() + u"(@\\w+)"_s);
    QStringList carriers;
    for (const RegexMatch& match : handedOn.allMatches(text)) {
        const QString name = match.captured(text, 1).toString();
        if (!carriers.contains(name, Qt::CaseInsensitive)) carriers.append(name);
    }
    for (const QString& name : carriers) {
        // A variable name is "@" and word characters, none of them special in a pattern.
        const QString variable = u"("_s + name + u"(?!\\w)"_s;
        const std::vector<Replacement> values{
            {compiled(variable + u"\\s*=\\s*)"_s + quoted()), u"$1'\u2026'"_s},
            {compiled(variable + u"\\s+(?:AS\\s+)?\\w+(?:\\s*\\([^()]*\\))?\\s*=\\s*)"_s + quoted()),
             u"$1'\u2026'"_s},
        };
        text = apply(values, std::move(text));
    }
    return text;
}

} // namespace

QString redact(const QString& text) {
    static const std::vector<Replacement> replacements{
        {compiled(u"(?i)(\\bvalues?:?\\s*(?:is\\s*)?)N?'(?:[^']|'')*'"), u"$1'\u2026'"_s},
        {compiled(u"(?i)(\\bvalues?:?\\s*(?:is\\s*)?)\\([^()]*\\)"), u"$1(\u2026)"_s},
    };
    return apply(replacements, text);
}

QString redactSecrets(const QString& text) {
    static const std::vector<Replacement> replacements{
        // LOGIN/USER … PASSWORD = '…', OLD_PASSWORD, ENCRYPTION/DECRYPTION BY PASSWORD = '…', and
        // hashed passwords.
        // The same inside dynamic SQL (EXEC ('… PASSWORD = ''…''')) with its quotes kept doubled;
        // the plain rule after it leaves what this one blanked alone.
        {compiled(u"(\\b(?:OLD_|MEDIA)?PASSWORD"_s + gap() + u"="_s + gap() + u")"_s + doubledQuoted()),
         u"$1''\u2026''"_s},
        {compiled(u"(\\b(?:OLD_|MEDIA)?PASSWORD"_s + gap() + u"="_s + gap() + u")(?!''\u2026'')(?:"_s +
                  quoted() + u"|0x[0-9A-F]*)"_s),
         u"$1'\u2026'"_s},
        // CREDENTIAL … SECRET = '…'
        {compiled(u"(\\bSECRET"_s + gap() + u"="_s + gap() + u")"_s + doubledQuoted()), u"$1''\u2026''"_s},
        {compiled(u"(\\bSECRET"_s + gap() + u"="_s + gap() + u")(?!''\u2026'')"_s + quoted()),
         u"$1'\u2026'"_s},
        // @rmtpassword = '…', @passwd, @new_password, @secret …, also SET @pwd = '…'.
        {compiled(u"(@\\w*(?:password|passwd|pwd|secret)\\w*\\s*=\\s*)"_s + quoted()), u"$1'\u2026'"_s},
        // DECLARE @password nvarchar(128) = '…', @secret AS varchar(max) = "…"
        {compiled(
             u"(@\\w*(?:password|passwd|pwd|secret)\\w*\\s+(?:AS\\s+)?\\w+(?:\\s*\\([^()]*\\))?\\s*=\\s*)"_s +
             quoted()),
         u"$1'\u2026'"_s},
        // Passwords passed by position: sp_addlinkedsrvlogin's fifth argument, sp_setapprole's
        // second (also as the ODBC escape {Encrypt N'…'}), sp_password's first two, and the second
        // of sp_addlogin, sp_addapprole and sp_approlepassword.
        {compiled(call(u"sp_addlogin") + arguments(1) + u")"_s + quoted()), u"$1'\u2026'"_s},
        {compiled(call(u"sp_addapprole") + arguments(1) + u")"_s + quoted()), u"$1'\u2026'"_s},
        {compiled(call(u"sp_approlepassword") + arguments(1) + u")"_s + quoted()), u"$1'\u2026'"_s},
        {compiled(call(u"sp_addlinkedsrvlogin") + arguments(4) + u")"_s + quoted()), u"$1'\u2026'"_s},
        {compiled(call(u"sp_setapprole") + arguments(1) + u")(?:"_s + quoted() +
                  u"|\\{\\s*Encrypt\\s+N\\s*"_s + quoted() + u"\\s*\\})"_s),
         u"$1'\u2026'"_s},
        {compiled(call(u"sp_password") + u")"_s + quoted()), u"$1'\u2026'"_s},
        {compiled(call(u"sp_password") + arguments(1) + u")"_s + quoted()), u"$1'\u2026'"_s},
        // Password=… and Pwd=… inside connection strings (@provstr, OPENROWSET), up to the next ";"
        // or quote, or a value in braces or double quotes. Right after a ";" or the string's opening
        // quote the key can only be a connection string's, so its value may begin with "@".
        {compiled(u"([;'\"]\\s*(?:password|pwd)\\s*=\\s*)(?!--|/\\*)"_s +
                  u"(?:\\{[^}]*\\}|\"(?:[^\"]|\"\")*\"|[^;'\"\\s][^;'\"]*)"_s),
         u"$1\u2026"_s},
        // Elsewhere a comment after "=" belongs to T-SQL, whose literal the rules above blanked, and
        // "pwd = @x" is T-SQL comparing a column with a variable; what the rule above blanked stays.
        {compiled(u"(\\b(?:password|pwd)\\s*=\\s*)(?!--|/\\*|\u2026)(?:\\{[^}]*\\}|[^;'\"\\s@][^;'\"]*)"),
         u"$1\u2026"_s},
    };
    return blankCarriers(apply(replacements, text));
}

} // namespace orvek::AIRedaction
