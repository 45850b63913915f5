#pragma once
// The user's formatting profiles and the selected one, kept in user defaults ("formatProfiles",
// "formatProfileSelected"). Every change is saved at once and also writes the selected options into
// the formatter setting the format command reads. Construction saves too, so all three keys exist
// from the first use on.

#include "AppLogic/Settings/FormatProfile.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QString>

#include <expected>
#include <functional>
#include <optional>

namespace orvek {

class UserDefaults;

struct FormatProfileError {
    QString text;
    QString description() const { return text; }
    bool operator==(const FormatProfileError&) const = default;
};

class FormatProfileStore : public QObject {
    Q_OBJECT
public:
    static QString profilesKey() { return QStringLiteral("formatProfiles"); }
    static QString selectedKey() { return QStringLiteral("formatProfileSelected"); }
    // Where a stored list that isn't one goes before the empty list is saved over it.
    static QString setAsideKey() { return QStringLiteral("formatProfilesUnreadable"); }
    // The largest profile file read; a real one is a few kilobytes.
    static constexpr qsizetype maxFileSize = 1024 * 1024;

    // The store must outlive this object.
    explicit FormatProfileStore(UserDefaults& defaults, QObject* parent = nullptr);
    static FormatProfileStore& shared();

    const QList<FormatProfile>& custom() const { return m_custom; }
    // Stored profiles this version can't read: kept as they were and saved with the list.
    qsizetype unreadableCount() const { return m_unreadable.size(); }
    const QString& selectedID() const { return m_selectedID; }

    // Built-ins first, then the user's own.
    std::optional<FormatProfile> profile(const QString& id) const;
    QList<FormatProfile> all() const;
    // The selected profile, the Standard built-in when the selection names none.
    FormatProfile selected() const;
    FormatOptions options() const { return selected().options; }

    void select(const QString& id);
    std::optional<FormatProfile> duplicate(const QString& id,
                                           const std::optional<QString>& name = std::nullopt);
    // The name, or the name with " 2", " 3"... when a profile already has it in any letter case.
    QString uniqueName(const QString& base) const;
    // Edits the selected profile's options; a built-in is first copied as "<name> (custom)".
    void edit(const std::function<void(FormatOptions&)>& change);
    void rename(const QString& id, const QString& name);
    void remove(const QString& id);

    // A profile file: {"format": 1, "name", "options" with their rules}, in the house JSON form.
    std::expected<QByteArray, FormatProfileError> exported(const QString& id) const;
    std::expected<FormatProfile, FormatProfileError> importProfile(const QByteArray& bytes);

Q_SIGNALS:
    void customChanged();
    void selectedIDChanged();

private:
    void setCustom(QList<FormatProfile> custom);
    void setSelectedID(const QString& id);
    void save();

    UserDefaults& m_defaults;
    QList<FormatProfile> m_custom;
    QJsonArray m_unreadable;
    QString m_selectedID;
};

} // namespace orvek
