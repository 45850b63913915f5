#include "AppLogic/Settings/FormatProfileStore.h"

#include "AppLogic/Settings/AppDefaults.h"

#include "AppLogic/Settings/FormatterSettings.h"
#include "Persistence/ImportFile.h"
#include "Persistence/JsonFields.h"
#include "Persistence/JsonWriter.h"
#include "Persistence/UserDefaults.h"
#include "TextKit/Unicode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString newID() {
    return JsonFields::uuidText(QUuid::createUuid());
}

const FormatProfile& standard() {
    return FormatProfile::builtIn(SQLFormatStyle::standard);
}

// A duplicate or an export always carries explicit rules, so later rule edits have values to start from.
FormatOptions withRules(FormatOptions options) {
    if (!options.customRules) options.customRules = rules(options.style);
    return options;
}

FormatProfileError fileError(const QString& why) {
    return FormatProfileError{u"The file can't be read as a formatting profile: "_s + why};
}

} // namespace

FormatProfileStore::FormatProfileStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults) {
    if (const auto bytes = m_defaults.bytes(profilesKey())) {
        const QJsonDocument document = QJsonDocument::fromJson(*bytes);
        if (document.isArray()) {
            // What reads is kept; an entry that doesn't (a value a later version wrote, a damaged
            // one) is kept as it was and written back with the list, so no profile is lost.
            for (const QJsonValue& element : document.array()) {
                if (auto profile = FormatProfile::fromJson(element))
                    m_custom.append(std::move(*profile));
                else
                    m_unreadable.append(element);
            }
        } else {
            m_defaults.setBytes(setAsideKey(), *bytes);
        }
    }
    if (const auto stored = m_defaults.text(selectedKey())) {
        m_selectedID = *stored;
    } else {
        // Before profiles existed the single formatter setting was the choice; keep it.
        const FormatOptions options = FormatterSettings::load(m_defaults);
        if (options == FormatProfile::builtInOptions(options.style)) {
            m_selectedID = FormatProfile::builtIn(options.style).id;
        } else {
            const FormatProfile mine{newID(), u"My Format"_s, options};
            m_custom = {mine};
            m_selectedID = mine.id;
        }
    }
    if (!profile(m_selectedID)) m_selectedID = standard().id;
    save();
}

FormatProfileStore& FormatProfileStore::shared() {
    static FormatProfileStore store(AppDefaults::shared());
    return store;
}

std::optional<FormatProfile> FormatProfileStore::profile(const QString& id) const {
    for (const FormatProfile& p : FormatProfile::builtIns())
        if (p.id == id) return p;
    for (const FormatProfile& p : m_custom)
        if (p.id == id) return p;
    return std::nullopt;
}

QList<FormatProfile> FormatProfileStore::all() const {
    return FormatProfile::builtIns() + m_custom;
}

FormatProfile FormatProfileStore::selected() const {
    return profile(m_selectedID).value_or(standard());
}

void FormatProfileStore::select(const QString& id) {
    if (!profile(id)) return;
    setSelectedID(id);
    save();
}

QString FormatProfileStore::uniqueName(const QString& base) const {
    QSet<QString> taken;
    for (const FormatProfile& p : all())
        taken.insert(p.name.toLower());
    if (!taken.contains(base.toLower())) return base;
    for (qint64 n = 2;; ++n) {
        const QString candidate = base + u' ' + QString::number(n);
        if (!taken.contains(candidate.toLower())) return candidate;
    }
}

std::optional<FormatProfile> FormatProfileStore::duplicate(const QString& id,
                                                           const std::optional<QString>& name) {
    const auto source = profile(id);
    if (!source) return std::nullopt;
    const QString base = name.value_or(source->name + u" copy"_s);
    const FormatProfile copy{newID(), uniqueName(base), withRules(source->options)};
    setCustom(m_custom + QList<FormatProfile>{copy});
    setSelectedID(copy.id);
    save();
    return copy;
}

void FormatProfileStore::edit(const std::function<void(FormatOptions&)>& change) {
    const FormatProfile current = selected();
    if (current.isBuiltIn()) duplicate(current.id, current.name + u" (custom)"_s);
    QList<FormatProfile> list = m_custom;
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const FormatProfile& p) { return p.id == m_selectedID; });
    if (it == list.end()) return;
    change(it->options);
    setCustom(std::move(list));
    save();
}

void FormatProfileStore::rename(const QString& id, const QString& name) {
    const QString trimmed = Unicode::trimmedWhitespaceAndLineBreaks(name).toString();
    if (trimmed.isEmpty()) return;
    QList<FormatProfile> list = m_custom;
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const FormatProfile& p) { return p.id == id; });
    if (it == list.end()) return;
    it->name = trimmed == it->name ? trimmed : uniqueName(trimmed);
    setCustom(std::move(list));
    save();
}

void FormatProfileStore::remove(const QString& id) {
    QList<FormatProfile> list = m_custom;
    list.removeIf([&](const FormatProfile& p) { return p.id == id; });
    setCustom(std::move(list));
    if (m_selectedID == id) setSelectedID(standard().id);
    save();
}

std::expected<QByteArray, FormatProfileError> FormatProfileStore::exported(const QString& id) const {
    const auto source = profile(id);
    if (!source)
        return std::unexpected(FormatProfileError{u"The formatting profile doesn't exist any more."_s});
    const QJsonObject file{
        {u"format"_s, 1}, {u"name"_s, source->name}, {u"options"_s, withRules(source->options).toJson()}};
    return JsonWriter::pretty(file);
}

std::expected<FormatProfile, FormatProfileError> FormatProfileStore::importProfile(const QByteArray& bytes) {
    const auto read = ImportFile::object(bytes, maxFileSize, {u"name"_s, u"options"_s});
    if (!read) return std::unexpected(fileError(read.error()));
    const QJsonObject& file = *read;
    if (!file.value(u"name"_s).isString())
        return std::unexpected(fileError(u"\u201Cname\u201D isn't a text."_s));
    // Whole numbers beyond int are still whole numbers: they are clamped below like any other.
    QJsonValue optionsValue = file.value(u"options"_s);
    if (optionsValue.isObject()) {
        QJsonObject object = optionsValue.toObject();
        for (const QString& key : {u"indentWidth"_s, u"maxLineWidth"_s}) {
            const double d = object.value(key).toDouble();
            if (object.value(key).isDouble() && std::isfinite(d) && std::trunc(d) == d)
                object.insert(key, std::clamp(d, -1.0e6, 1.0e6));
        }
        optionsValue = object;
    }
    auto options = formatOptionsFromJson(optionsValue);
    if (!options) return std::unexpected(FormatProfileError{options.error().message});
    options->indentWidth = std::clamp(options->indentWidth, 1, 8);
    options->maxLineWidth = std::clamp(options->maxLineWidth, 40, 200);

    const QString given = file.value(u"name"_s).toString();
    QString name = Unicode::graphemePrefix(Unicode::trimmedWhitespaceAndLineBreaks(given), 80).toString();
    if (name.isEmpty()) name = u"Imported"_s;
    const FormatProfile imported{newID(), uniqueName(name), *options};
    setCustom(m_custom + QList<FormatProfile>{imported});
    setSelectedID(imported.id);
    save();
    return imported;
}

void FormatProfileStore::setCustom(QList<FormatProfile> custom) {
    Q_ASSERT(thread() == QThread::currentThread());
    if (custom == m_custom) return;
    m_custom = std::move(custom);
    Q_EMIT customChanged();
}

void FormatProfileStore::setSelectedID(const QString& id) {
    Q_ASSERT(thread() == QThread::currentThread());
    if (id == m_selectedID) return;
    m_selectedID = id;
    Q_EMIT selectedIDChanged();
}

void FormatProfileStore::save() {
    QJsonArray list;
    for (const FormatProfile& p : m_custom)
        list.append(p.toJson());
    for (const QJsonValue& kept : m_unreadable)
        list.append(kept);
    m_defaults.setBytes(profilesKey(), JsonWriter::compact(list));
    m_defaults.setText(selectedKey(), m_selectedID);
    FormatterSettings::save(selected().options, m_defaults);
}

} // namespace orvek
