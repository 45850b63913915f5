#include "SQLKit/Dependencies/DependencyObjectType.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

bool isBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimBlanks(const QString& text) {
    qsizetype from = 0, to = text.size();
    while (from < to && isBlank(text[from]))
        ++from;
    while (to > from && isBlank(text[to - 1]))
        --to;
    return text.mid(from, to - from);
}

} // namespace

const std::array<DependencyObjectType, 10>& DependencyObjectTypes::allCases() {
    using T = DependencyObjectType;
    static const std::array<T, 10> all = {T::table,   T::view,     T::procedure, T::function, T::trigger,
                                          T::synonym, T::sequence, T::type,      T::other,    T::unknown};
    return all;
}

std::optional<DependencyObjectType> DependencyObjectTypes::fromRawValue(int raw) {
    if (raw < 0 || raw > 9) return std::nullopt;
    return DependencyObjectType(raw);
}

std::optional<QString> DependencyObjectTypes::trimmedCode(const std::optional<QString>& code) {
    if (!code) return std::nullopt;
    QString t = trimBlanks(*code);
    if (t.isEmpty()) return std::nullopt;
    return t;
}

DependencyObjectType DependencyObjectTypes::fromCode(const std::optional<QString>& code) {
    using T = DependencyObjectType;
    if (!code) return T::unknown;
    const QString c = trimBlanks(*code).toUpper();
    if (c.isEmpty()) return T::unknown;
    if (c == u"U" || c == u"S" || c == u"IT" || c == u"ET") return T::table;
    if (c == u"V") return T::view;
    if (c == u"P" || c == u"PC" || c == u"X" || c == u"RF") return T::procedure;
    if (c == u"FN" || c == u"FS" || c == u"IF" || c == u"TF" || c == u"FT" || c == u"AF") return T::function;
    if (c == u"TR" || c == u"TA") return T::trigger;
    if (c == u"SN") return T::synonym;
    if (c == u"SO") return T::sequence;
    if (c == u"TT" || c == u"TYPE") return T::type;
    return T::other;
}

std::optional<ExplorerItemKind> DependencyObjectTypes::explorerKind(const std::optional<QString>& code) {
    using E = ExplorerItemKind;
    if (!code) return std::nullopt;
    const QString c = trimBlanks(*code).toUpper();
    if (c == u"U") return E::table;
    if (c == u"V") return E::view;
    if (c == u"P" || c == u"PC") return E::procedure;
    if (c == u"FN" || c == u"FS") return E::scalarFunction;
    if (c == u"IF" || c == u"TF" || c == u"FT") return E::tableFunction;
    if (c == u"AF") return E::aggregateFunction;
    if (c == u"TR" || c == u"TA") return E::trigger;
    if (c == u"SN") return E::synonym;
    if (c == u"SO") return E::sequence;
    return std::nullopt;
}

QString DependencyObjectTypes::title(DependencyObjectType type) {
    static const char16_t* titles[] = {u"Tables",   u"Views",     u"Procedures", u"Functions", u"Triggers",
                                       u"Synonyms", u"Sequences", u"Types",      u"Other",     u"Unresolved"};
    return QString::fromUtf16(titles[int(type)]);
}

QString DependencyObjectTypes::singular(DependencyObjectType type) {
    static const char16_t* names[] = {u"table",   u"view",     u"procedure", u"function", u"trigger",
                                      u"synonym", u"sequence", u"type",      u"object",   u"unresolved"};
    return QString::fromUtf16(names[int(type)]);
}

} // namespace orvek
