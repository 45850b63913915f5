#include "SQLKit/Snippets/SnippetTriggers.h"

#include "SQLKit/Snippets/SnippetEngine.h"

namespace orvek {

using namespace Qt::Literals::StringLiterals;

std::optional<Snippet> SnippetTriggers::existing(QStringView trigger, const std::vector<Snippet>& snippets) {
    for (const Snippet& s : snippets)
        if (QStringView(s.id).compare(trigger, Qt::CaseInsensitive) == 0) return s;
    return std::nullopt;
}

std::optional<SnippetMatch> SnippetTriggers::snippetForTab(const QString& text, qsizetype offset,
                                                           const std::vector<Snippet>& snippets) {
    const auto found = SnippetEngine::trigger(text, offset);
    if (!found) return std::nullopt;
    auto snippet = existing(found->word, snippets);
    if (!snippet) return std::nullopt;
    return SnippetMatch{std::move(*snippet), found->range};
}

std::optional<QString> SnippetTriggers::problem(QStringView trigger) {
    if (trigger.trimmed().isEmpty()) return u"Type a trigger word."_s;
    for (QChar c : trigger)
        if (c.isSpace()) return u"A trigger is one word, with no spaces."_s;
    for (QChar c : trigger) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
        if (!ok) return u"Use only letters, digits and _."_s;
    }
    if (trigger.front().unicode() >= u'0' && trigger.front().unicode() <= u'9')
        return u"Start with a letter or _ (a word starting with a digit is a number)."_s;
    return std::nullopt;
}

std::optional<QString> SnippetTriggers::warning(const Snippet& existing) {
    if (existing.isBuiltIn)
        return u"Overrides the built-in \u201C"_s + existing.id + u"\u201D ("_s + existing.description +
               u")."_s;
    QString text = u"Replaces your snippet \u201C"_s + existing.id + u"\u201D"_s;
    if (!existing.description.isEmpty()) text += u" ("_s + existing.description + u")"_s;
    return text + u"."_s;
}

} // namespace orvek
