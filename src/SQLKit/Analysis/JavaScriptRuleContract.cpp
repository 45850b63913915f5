/*
 * Turns an analysis context into the data a JavaScript rule reads, and turns the rule's JSON
 * result back into findings. The context has three forms: full JSON, compact JSON that gives each
 * token as a letter and two numbers, and packed arrays. All three number the tokens through one
 * filter and walk the statements through one helper, so a statement's token places mean the same
 * in each. The packed form is filled in two halves, because its tokens need just the text while
 * its statements and schema need the finished analysis. On the way back, each element of the
 * result is checked on its own, so a bad one is dropped and counted while the others are kept.
 */
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/JavaScriptRuleRunner.h"

#include <QJsonArray>
#include <QJsonObject>
#include <array>
#include <charconv>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The most findings kept from one rule's result. Validation stops at this count, and the elements
// after it are neither kept nor reported as dropped.
constexpr size_t maxFindings = 1000;

// Writes the digits straight into the output without a temporary string. A 64-bit number needs at
// most 20 characters with its sign, so the buffer always suffices; to_chars adds no terminator,
// hence the length taken from its end pointer.
void appendNumber(qsizetype n, QString& to) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    to += QLatin1StringView(digits, end - digits);
}

void appendBool(bool b, QString& to) {
    to += b ? u"true"_s : u"false"_s;
}

// A JSON integer as rule results may write it: a finite whole number below 10^12, never a boolean.
std::optional<qint64> integer(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // The range is checked before the cast, which would be undefined for a double outside the
    // 64-bit range. The bound also keeps the sum of two such numbers far from overflow. So 3.0
    // gives 3, while 3.5 and 1e12 give none.
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 1e12) return std::nullopt;
    return qint64(d);
}

bool hasVisibleCharacter(const QString& s) {
    for (QChar c : s)
        if (!c.isSpace()) return true;
    return false;
}

} // namespace

QString JavaScriptRuleRunner::kindName(TokenKind kind) {
    return tokenKindName(kind);
}

// Writes a quoted JSON string. Units that need no escape are gathered into runs and copied in one
// go. For a"b the quote at index 1 flushes the run "a", its escape follows, and the run restarts
// at index 2 for "b".
void JavaScriptRuleRunner::appendString(QStringView text, QString& to) {
    static constexpr char hex[] = "0123456789abcdef";
    to += u'"';
    const QChar* data = text.data();
    qsizetype run = 0; // start of the pending run of units written as they are
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = data[i].unicode();
        // JSON allows U+2028 and U+2029 unescaped, but older JavaScript string literals treat them
        // as line ends, so they are escaped as well.
        if (u >= 0x20 && u != u'"' && u != u'\\' && u != 0x2028 && u != 0x2029) continue;
        to.append(data + run, i - run); // surrogates too, paired or lone: the engine reads UTF-16
        run = i + 1;
        switch (u) {
        case u'\t':
            to += u"\\t";
            break;
        case u'\n':
            to += u"\\n";
            break;
        case u'\r':
            to += u"\\r";
            break;
        case u'"':
            to += u"\\\"";
            break;
        case u'\\':
            to += u"\\\\";
            break;
        case 0x2028:
            to += u"\\u2028";
            break;
        case 0x2029:
            to += u"\\u2029";
            break;
        default: {
            const char16_t escape[] = {
                u'\\', u'u', u'0', u'0', char16_t(hex[u >> 4]), char16_t(hex[u & 0xF])};
            to.append(reinterpret_cast<const QChar*>(escape), 6);
        }
        }
    }
    // The run after the last escape; it is empty when the text is empty or ends with an escaped
    // unit.
    to.append(data + run, text.size() - run);
    to += u'"';
}

namespace {

// Each statement with code tokens, with its offset, length, kind and its code tokens as places in the
// token array, as every form gives them.
template <typename Visit>
void forEachStatement(const AnalysisContext& ctx, const std::vector<qsizetype>& codePosition, Visit visit) {
    for (const AnalysisUnit& u : ctx.units()) {
        // A unit's code range counts code tokens, and codePosition maps those to places in the
        // token array. A unit without code has no first token to read, and one that ends past the
        // map has no place to look up, so both are skipped.
        if (u.code.isEmpty() || u.code.end > qsizetype(codePosition.size())) continue;
        // The range runs from the first code token to the end of the last, so comments before or
        // after the statement's code stay outside it.
        const TextRange first = ctx.rangeAt(u.code.start);
        const TextRange last = ctx.rangeAt(u.code.end - 1);
        const qsizetype from = codePosition[size_t(u.code.start)];
        const qsizetype to = codePosition[size_t(u.code.end - 1)];
        // The count spans places, not code tokens, so comments between them are included. With the
        // array comment, SELECT, comment, 1, the code tokens sit at places 1 and 3, which gives
        // first 1 and count 3.
        visit(first.start, last.end - first.start, ctx.upAt(u.code.start), from, to - from + 1);
    }
}

// Writes the schema as a JSON object, or null when the context has none. The same text goes into
// both JSON forms and into the packed form's schemaJSON.
void appendSchema(const AnalysisContext& ctx, QString& out) {
    if (!ctx.schema()) {
        out += u"null";
        return;
    }
    const SchemaSnapshot& s = *ctx.schema();
    out += u"{\"database\":";
    // The snapshot's own database wins; the context's is used when the snapshot names none.
    if (const auto db = s.database ? s.database : ctx.database())
        JavaScriptRuleRunner::appendString(*db, out);
    else
        out += u"null";
    out += u",\"defaultSchema\":";
    JavaScriptRuleRunner::appendString(s.defaultSchema, out);
    out += u",\"tables\":[";
    bool firstTable = true;
    for (const SchemaObject& o : s.objects) {
        if (o.kind != SchemaObjectKind::table && o.kind != SchemaObjectKind::view) continue;
        // A flag rather than the loop index decides the comma, since objects of other kinds are
        // skipped and the first one written may not be the first in the list.
        if (!firstTable) out += u',';
        firstTable = false;
        out += u"{\"schema\":";
        JavaScriptRuleRunner::appendString(o.schema, out);
        out += u",\"name\":";
        JavaScriptRuleRunner::appendString(o.name, out);
        out += u",\"kind\":";
        JavaScriptRuleRunner::appendString(o.kind == SchemaObjectKind::table ? u"table" : u"view", out);
        out += u",\"columns\":[";
        bool firstColumn = true;
        for (const SchemaColumn& c : o.columns) {
            if (!firstColumn) out += u',';
            firstColumn = false;
            out += u"{\"name\":";
            JavaScriptRuleRunner::appendString(c.name, out);
            out += u",\"type\":";
            JavaScriptRuleRunner::appendString(c.type, out);
            out += u",\"nullable\":";
            appendBool(c.isNullable, out);
            out += u",\"identity\":";
            appendBool(c.isIdentity, out);
            out += u'}';
        }
        out += u"]}";
    }
    out += u"]}";
}

// The part both JSON forms share: the statements, then the schema, and the closing brace.
void appendStatementsAndSchema(const AnalysisContext& ctx, const std::vector<qsizetype>& codePosition,
                               QString& out) {
    // Starts with a comma and ends with the closing brace, so the caller must already have opened
    // the object and written at least one member.
    out += u",\"statements\":[";
    bool firstStatement = true;
    forEachStatement(
        ctx, codePosition,
        [&](qsizetype offset, qsizetype length, const QString& kind, qsizetype first, qsizetype count) {
            if (!firstStatement) out += u',';
            firstStatement = false;
            out += u"{\"offset\":";
            appendNumber(offset, out);
            out += u",\"length\":";
            appendNumber(length, out);
            out += u",\"kind\":";
            JavaScriptRuleRunner::appendString(kind, out);
            out += u",\"first\":";
            appendNumber(first, out);
            out += u",\"count\":";
            appendNumber(count, out);
            out += u'}';
        });
    out += u"],\"schema\":";
    appendSchema(ctx, out);
    out += u'}';
}

// The places in the token array that both forms give the code tokens: the array holds every token
// but white space and line breaks.
bool inTokenArray(TokenKind kind) {
    return kind != TokenKind::whitespace && kind != TokenKind::newline;
}

} // namespace

QString JavaScriptRuleRunner::contextData(const AnalysisContext& ctx) {
    // The kind names need no escaping; looked up once per run rather than built per token.
    std::array<QString, size_t(TokenKind::batchSeparator) + 1> kindNames;
    // Token kinds serve as indexes here, so the array runs from zero up to batchSeparator.
    for (size_t k = 0; k < kindNames.size(); ++k)
        kindNames[k] = kindName(TokenKind(k));
    const QString& text = ctx.text();
    QString out;
    out.reserve(text.size() * 4 + 64);
    out += u"{\"text\":";
    appendString(text, out);
    out += u",\"tokens\":[";
    std::vector<qsizetype> codePosition; // per code token, its place in the array
    codePosition.reserve(ctx.code().size());
    qsizetype position = 0;
    for (const Token& t : ctx.tokens()) {
        if (!inTokenArray(t.kind)) continue;
        // Comments and batch separators take a place in the array but aren't code tokens, so
        // codePosition leaves them out to stay in step with the context's code indexes. The place
        // is recorded before position moves on: a comment followed by SELECT gives codePosition[0]
        // = 1.
        if (t.kind != TokenKind::comment && t.kind != TokenKind::batchSeparator)
            codePosition.push_back(position);
        if (position++ > 0) out += u',';
        out += u"{\"kind\":\"";
        out += kindNames[size_t(t.kind)];
        out += u'"';
        out += u",\"text\":";
        appendString(t.text(text), out);
        out += u",\"offset\":";
        appendNumber(t.range.start, out);
        out += u",\"length\":";
        appendNumber(t.range.length(), out);
        out += u",\"isString\":";
        appendBool(t.kind == TokenKind::string, out);
        out += u",\"isComment\":";
        appendBool(t.kind == TokenKind::comment, out);
        out += u'}';
    }
    out += u']';
    appendStatementsAndSchema(ctx, codePosition, out);
    return out;
}

// Leaves out the token texts and flags, which contextBuilder makes again from the text, the spans
// and the two kind numbers. The builder recognises this form by its lack of a "tokens" key, so no
// such key may be added.
QString JavaScriptRuleRunner::compactContextData(const AnalysisContext& ctx) {
    const QString& text = ctx.text();
    QString out;
    out.reserve(text.size() + qsizetype(ctx.tokens().size()) * 12 + 256);
    out += u"{\"text\":";
    appendString(text, out);
    out += u",\"kindNames\":[";
    for (int k = 0; k <= int(TokenKind::batchSeparator); ++k) {
        if (k > 0) out += u',';
        appendString(kindName(TokenKind(k)), out);
    }
    out += u"],\"stringKind\":";
    appendNumber(qsizetype(TokenKind::string), out);
    out += u",\"commentKind\":";
    appendNumber(qsizetype(TokenKind::comment), out);
    // One letter per token, "a" for the first kind, then the offset and length of each token.
    QString kinds;
    kinds.reserve(qsizetype(ctx.tokens().size()));
    out += u",\"spans\":[";
    std::vector<qsizetype> codePosition;
    codePosition.reserve(ctx.code().size());
    qsizetype position = 0;
    for (const Token& t : ctx.tokens()) {
        if (!inTokenArray(t.kind)) continue;
        if (t.kind != TokenKind::comment && t.kind != TokenKind::batchSeparator)
            codePosition.push_back(position);
        if (position++ > 0) out += u',';
        // The builder subtracts 97, the code of "a", to get the kind back, so kind 2 travels as
        // "c". Letter i belongs to the spans at 2i and 2i + 1.
        kinds += QChar(u'a' + char16_t(t.kind));
        appendNumber(t.range.start, out);
        out += u',';
        appendNumber(t.range.length(), out);
    }
    // Written after the spans because the letters are gathered in the same pass.
    out += u"],\"kinds\":\"";
    out += kinds;
    out += u'"';
    appendStatementsAndSchema(ctx, codePosition, out);
    return out;
}

JavaScriptRuleRunner::PackedContext JavaScriptRuleRunner::packedContextData(const AnalysisContext& ctx) {
    PackedContext out;
    packTokens(ctx.text(), ctx.tokens(), out);
    packStatements(ctx, out);
    return out;
}

// Needs no analysis context, so it can run on another thread before the analysis is done. It
// leaves the statements and the schema untouched.
void JavaScriptRuleRunner::packTokens(const QString& text, const std::vector<Token>& tokens,
                                      PackedContext& to) {
    to.text = text;
    // Cleared first so that a used object can be filled again; firsts is overwritten in full
    // further down.
    to.kinds.clear();
    to.spans.clear();
    to.kinds.reserve(tokens.size());
    to.spans.reserve(2 * tokens.size());
    // Offsets fit: the analysis hands no script over a million characters to the rules.
    for (const Token& t : tokens) {
        if (!inTokenArray(t.kind)) continue;
        to.kinds.push_back(std::uint8_t(t.kind));
        to.spans.push_back(std::int32_t(t.range.start));
        to.spans.push_back(std::int32_t(t.range.length()));
    }
    // Each token's first spelling, found through an open-addressed table of token places hashed by
    // their text: cheaper than a hash of strings, and this runs while the engine starts.
    const size_t count = to.kinds.size();
    // A power of two lets a bit mask wrap the index. With at least twice as many slots as tokens
    // there is always an empty one, so each probe ends: 100 tokens give 256 slots.
    size_t capacity = 64;
    while (capacity < 2 * count)
        capacity *= 2;
    std::vector<std::int32_t> slots(capacity, -1);
    const auto spelling = [&](size_t i) {
        return QStringView(text.constData() + to.spans[2 * i], to.spans[2 * i + 1]);
    };
    to.firsts.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const QStringView s = spelling(i);
        // The hash just chooses where probing starts. A match is decided by comparing the texts,
        // so a collision costs extra steps and never a wrong answer.
        size_t hash = 14695981039346656037ull;
        for (const QChar c : s)
            hash = (hash ^ c.unicode()) * 1099511628211ull;
        for (size_t at = hash & (capacity - 1);; at = (at + 1) & (capacity - 1)) {
            const std::int32_t j = slots[at];
            if (j < 0) {
                slots[at] = std::int32_t(i);
                // A new spelling points to itself. For the tokens a , a the firsts are 0, 1, 0. A
                // first is never greater than its own index, which packedContextBuilder relies on
                // when it reuses the string of a token it has already made.
                to.firsts[i] = std::int32_t(i);
                break;
            }
            // The comparison is exact, so spellings that differ in case keep separate entries.
            if (spelling(size_t(j)) == s) {
                to.firsts[i] = j;
                break;
            }
        }
    }
}

// Counts places with the same filter as packTokens, which must stay the same in both, or the
// statements would point at the wrong tokens.
void JavaScriptRuleRunner::packStatements(const AnalysisContext& ctx, PackedContext& to) {
    std::vector<qsizetype> codePosition;
    codePosition.reserve(ctx.code().size());
    qsizetype position = 0;
    for (const Token& t : ctx.tokens()) {
        if (!inTokenArray(t.kind)) continue;
        if (t.kind != TokenKind::comment && t.kind != TokenKind::batchSeparator)
            codePosition.push_back(position);
        ++position;
    }
    to.statements.clear();
    to.statementKinds.clear();
    forEachStatement(
        ctx, codePosition,
        [&](qsizetype offset, qsizetype length, const QString& kind, qsizetype first, qsizetype count) {
            // The kinds are joined into one string, and each statement's fifth number is where its
            // kind ends. The kind must be appended before that size is read. SELECT then UPDATE
            // gives 6 and 12, and the script takes the second from 6 to 12.
            to.statementKinds += kind;
            for (const qsizetype n : {offset, length, first, count, to.statementKinds.size()})
                to.statements.push_back(std::int32_t(n));
        });
    to.schemaJSON.clear();
    appendSchema(ctx, to.schemaJSON);
}

JavaScriptRuleRunner::Validated JavaScriptRuleRunner::validate(const std::optional<QJsonValue>& value,
                                                               const CustomRuleSpec& spec,
                                                               qsizetype textLength) {
    Validated out;
    // There is no value when the result wasn't readable as JSON, and a rule that returns undefined
    // arrives as null; both are reported here. An empty array is a valid result with no findings.
    if (!value || !value->isArray()) {
        out.problems.push_back(u"JavaScript rule '"_s + spec.id + u"' must return an array of findings"_s);
        return out;
    }
    // In the order of allAnalysisSeverities, since a name's index here picks the severity there.
    static const QStringList severityNames{u"off"_s, u"info"_s, u"warning"_s, u"error"_s};
    qsizetype droppedFindings = 0, droppedFixes = 0;
    const QJsonArray elements = value->toArray();
    for (const QJsonValue& element : elements) {
        if (out.findings.size() >= maxFindings) break;
        if (!element.isObject()) {
            ++droppedFindings;
            continue;
        }
        const QJsonObject o = element.toObject();
        const auto offset = integer(o.value(u"offset"_s));
        // An offset equal to the text length is allowed, so that a rule can point at the end of
        // the script; it is moved back onto the last character below.
        if (!offset || *offset < 0 || *offset > textLength) {
            ++droppedFindings;
            continue;
        }
        qint64 length = 0;
        // A missing length counts as zero, but one that is present and unusable, null included,
        // drops the finding.
        if (o.contains(u"length"_s)) {
            const auto l = integer(o.value(u"length"_s));
            if (!l || *l < 0) {
                ++droppedFindings;
                continue;
            }
            length = *l;
        }
        const QJsonValue ownMessage = o.value(u"message"_s);
        // A blank message counts as none, and the rule's own message takes its place. The finding
        // is dropped when that is empty too.
        const bool hasOwn = ownMessage.isString() && hasVisibleCharacter(ownMessage.toString());
        if (!hasOwn && spec.message.isEmpty()) {
            ++droppedFindings;
            continue;
        }
        const QString message = hasOwn ? ownMessage.toString() : spec.message;
        std::optional<AnalysisSeverity> severity;
        // Without a severity it stays unset, and evaluateAll falls back to the rule's. An unknown
        // name drops the finding rather than taking a default.
        if (o.contains(u"severity"_s)) {
            const QJsonValue s = o.value(u"severity"_s);
            const qsizetype index = s.isString() ? severityNames.indexOf(s.toString().toLower()) : -1;
            if (index < 0) {
                ++droppedFindings;
                continue;
            }
            severity = allAnalysisSeverities[size_t(index)];
        }
        // Offset 0 passes the check above even for an empty script, but there is no character to
        // mark.
        if (textLength == 0) {
            ++droppedFindings;
            continue;
        }
        // Clips the range to the text and makes it at least one character long. In a text of 10,
        // offset 10 with length 0 gives 9 to 10, offset 4 with length 0 gives 4 to 5, and offset 8
        // with length 5 gives 8 to 10.
        const qint64 lower = std::min<qint64>(*offset, std::max<qint64>(textLength - 1, 0));
        const qint64 upper = length > 0 ? std::min<qint64>(textLength, *offset + length)
                                        : std::min<qint64>(textLength, lower + 1);
        if (upper <= lower) {
            ++droppedFindings;
            continue;
        }
        std::optional<AnalysisFix> fix;
        // A bad fix is dropped alone and its finding stays. Unlike the finding's range, a fix is
        // never clipped, since that would change which text it replaces. Length 0 is allowed and
        // inserts the replacement.
        if (o.contains(u"fix"_s)) {
            const QJsonValue f = o.value(u"fix"_s);
            // A value that isn't an object gives an empty one here, so the lookups below simply
            // find nothing.
            const QJsonObject fo = f.toObject();
            const auto fixOffset = integer(fo.value(u"offset"_s));
            const auto fixLength = integer(fo.value(u"length"_s));
            const QJsonValue replacement = fo.value(u"replacement"_s);
            if (!f.isObject() || !fixOffset || *fixOffset < 0 || !fixLength || *fixLength < 0 ||
                *fixOffset + *fixLength > textLength || !replacement.isString()) {
                ++droppedFixes;
            } else {
                const QJsonValue title = fo.value(u"title"_s);
                fix = AnalysisFix{title.isString() && !title.toString().isEmpty() ? title.toString()
                                                                                  : u"Fix: "_s + message,
                                  {{{*fixOffset, *fixOffset + *fixLength}, replacement.toString()}}};
            }
        }
        out.findings.push_back({{lower, upper}, spec.id, message, std::move(fix), severity});
    }
    // The drops are summed up in one problem per rule, however many there were, with the findings'
    // part before the fixes'.
    QStringList parts;
    if (droppedFindings > 0)
        parts.push_back(QString::number(droppedFindings) + u" finding"_s +
                        (droppedFindings == 1 ? u" was"_s : u"s were"_s) +
                        u" dropped (offset outside the script, no message, or an unknown severity)"_s);
    if (droppedFixes > 0)
        parts.push_back(QString::number(droppedFixes) + u" fix"_s +
                        (droppedFixes == 1 ? u" was"_s : u"es were"_s) +
                        u" dropped (outside the script or malformed)"_s);
    if (!parts.isEmpty())
        out.problems.push_back(u"JavaScript rule '"_s + spec.id + u"': "_s + parts.join(u"; "_s));
    return out;
}

} // namespace orvek
