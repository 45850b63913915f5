#include "AppLogic/AI/AIRedaction.h"

#include "SQLKit/Text/Regex.h"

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

QString quoted() {
    return u"N?'(?:[^']|'')*'"_s;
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
        {compiled(u"(\\b(?:OLD_)?PASSWORD\\s*=\\s*)(?:"_s + quoted() + u"|0x[0-9A-F]*)"_s), u"$1'\u2026'"_s},
        // CREDENTIAL … SECRET = '…'
        {compiled(u"(\\bSECRET\\s*=\\s*)"_s + quoted()), u"$1'\u2026'"_s},
        // @rmtpassword = '…', @passwd, @new_password, @secret …
        {compiled(u"(@\\w*(?:password|passwd|pwd|secret)\\w*\\s*=\\s*)"_s + quoted()), u"$1'\u2026'"_s},
        // Password=… and Pwd=… inside connection strings, up to the next ";" or quote.
        {compiled(u"(\\b(?:password|pwd)\\s*=\\s*)(?:\\{[^}]*\\}|[^;'\"\\s@][^;'\"]*)"), u"$1\u2026"_s},
    };
    return apply(replacements, text);
}

} // namespace orvek::AIRedaction
