#include "Persistence/UserDefaults.h"

#include "Persistence/AppPaths.h"
#include "Persistence/AtomicFile.h"
#include "Persistence/JsonFileIO.h"
#include "Persistence/JsonWriter.h"

#include <QEvent>
#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <limits>

#include <sys/stat.h>

namespace orvek {

namespace {

const QString bytesKey = QStringLiteral("$bytes");
const QString doubleKey = QStringLiteral("$double");

QVariant fromJson(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toVariant(); // plain numbers are integers, or past 64 bits
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue& element : value.toArray())
            list.append(fromJson(element));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.size() == 1 && object.value(bytesKey).isString())
            return QByteArray::fromBase64(object.value(bytesKey).toString().toLatin1());
        if (object.size() == 1 && object.value(doubleKey).isDouble())
            return object.value(doubleKey).toDouble();
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJson(*it));
        return map;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QJsonValue toJson(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(value.toULongLong());
        return value.toDouble();
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonObject{{doubleKey, value.toDouble()}};
    case QMetaType::QByteArray:
        return QJsonObject{{bytesKey, QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(toJson(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            object.insert(it.key(), toJson(*it));
        return object;
    }
    default:
        break;
    }
    if (value.canConvert<QString>()) return value.toString();
    return QJsonValue::Null;
}

bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(device.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QVariant value = fromJson(*it);
        if (value.isValid()) map.insert(it.key(), value);
    }
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), toJson(*it));
    const QByteArray bytes = JsonWriter::pretty(object);
    return device.write(bytes) == bytes.size();
}

QSettings::Format jsonFormat() {
    // Registered once per process; QSettings keeps the table of formats itself.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

// QSettings neither reads nor ever writes a file it can't parse; such a file is moved aside first.
std::optional<StoreError> setAsideIfDamaged(const QString& path, const TimeSource& time) {
    if (!JsonFileIO::exists(path)) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt; // unreadable, not damaged: QSettings reports its access error
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    file.close();
    if (error.error != QJsonParseError::NoError)
        return JsonFileIO::setAside(path,
                                    QStringLiteral("it is not valid JSON (%1 at offset %2)")
                                        .arg(error.errorString())
                                        .arg(error.offset),
                                    time);
    if (!document.isObject())
        return JsonFileIO::setAside(path, QStringLiteral("it does not hold settings"), time);
    return std::nullopt;
}

// Settings name the user's servers, folders and files: the file is its owner's alone. QSettings
// replaces the file keeping the mode it finds, so a file that is 0600 stays so: one left open by an
// earlier version is narrowed here, and a new one is made 0600 (empty) before the first value goes in.
std::optional<StoreError> prepareFile(const QString& path, const TimeSource& time) {
    std::optional<StoreError> problem = setAsideIfDamaged(path, time);
    if (JsonFileIO::exists(path)) ::chmod(QFile::encodeName(path).constData(), 0600);
    return problem;
}

void makePrivateFile(const QString& path) {
    if (!JsonFileIO::exists(path))
        (void)AtomicFile::write(path, QByteArrayLiteral("{}\n"), AtomicFile::Access::ownerOnly);
}

// The settings file in the user's configuration folder, where they live unless a support folder
// was chosen.
QString configurationPath() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Orvek Riva Dovero/defaults.json");
}

// Settings start in a newly chosen folder as the user had them: a copy of the earlier file, owner
// only. Once the folder has its own file it is left alone, and the earlier one is never changed.
void seedFrom(const QString& earlier, const QString& path) {
    if (JsonFileIO::exists(path) || !JsonFileIO::exists(earlier)) return;
    QFile file(earlier);
    if (!file.open(QIODevice::ReadOnly)) return;
    (void)AtomicFile::write(path, file.readAll(), AtomicFile::Access::ownerOnly);
}

// QSettings writes its file itself on the turn after a change, on the thread it lives on, and waits
// there for the disk to have it: here it is let write only as it goes (what is left by then).
class NoWritesOfItsOwn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::UpdateRequest; }
};

} // namespace

// The file's writes, one at a time on a thread of their own. Each is made by a QSettings of that
// thread over the same file: the objects of one process over one file share its keys, so it writes
// every change made so far, merged with the file as QSettings merges them, the removals included.
struct UserDefaults::Writer {
    QString path;
    QThreadPool pool;
    bool asked = false; // main thread: a write of this turn's changes is on its way

    explicit Writer(QString file)
        : path(std::move(file)) {
        pool.setMaxThreadCount(1);
    }
    ~Writer() { pool.waitForDone(); }

    void write() {
        pool.start([this] {
            // A write that fails leaves the changes with the keys, for the next write to take.
            QSettings settings(path, jsonFormat());
            settings.sync();
        });
    }
};

QString UserDefaults::standardPath() {
    if (const std::optional<QString> chosen = AppPaths::chosenSupportDirectory()) {
        const QString path = *chosen + QStringLiteral("/defaults.json");
        if (!AppPaths::isTestProcess()) seedFrom(configurationPath(), path);
        return path;
    }
    if (AppPaths::isTestProcess()) return AppPaths::testDirectory() + QStringLiteral("/defaults.json");
    return configurationPath();
}

UserDefaults::UserDefaults(const QString& filePath, RequiredTimeSource time)
    : m_problem(prepareFile(filePath, *time.shared()))
    , m_settings(std::make_unique<QSettings>(filePath, jsonFormat()))
    , m_writer(std::make_shared<Writer>(filePath)) {
    m_settings->installEventFilter(new NoWritesOfItsOwn(m_settings.get()));
}

UserDefaults::UserDefaults(UserDefaults&&) noexcept = default;
UserDefaults& UserDefaults::operator=(UserDefaults&& other) noexcept {
    if (this == &other) return *this;
    if (m_writer) m_writer->pool.waitForDone();
    m_problem = std::move(other.m_problem);
    m_settings = std::move(other.m_settings);
    m_writer = std::move(other.m_writer);
    return *this;
}
UserDefaults::~UserDefaults() {
    // The writes under way land first; QSettings then writes what it holds as it goes.
    if (m_writer) m_writer->pool.waitForDone();
}

void UserDefaults::changed() {
    if (!m_writer || m_writer->asked) return;
    m_writer->asked = true;
    // The changes of this turn go together.
    QTimer::singleShot(0, m_settings.get(), [writer = m_writer] {
        writer->asked = false;
        writer->write();
    });
}

QVariant UserDefaults::value(const QString& key) const {
    return m_settings->value(key);
}

bool UserDefaults::contains(const QString& key) const {
    return m_settings->contains(key);
}

std::optional<QString> UserDefaults::text(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<bool> UserDefaults::boolean(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool) return std::nullopt;
    return v.toBool();
}

std::optional<qint64> UserDefaults::integer(const QString& key) const {
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return v.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<double> UserDefaults::number(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float) return std::nullopt;
    return v.toDouble();
}

std::optional<QByteArray> UserDefaults::bytes(const QString& key) const {
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

void UserDefaults::setText(const QString& key, const QString& value) {
    makePrivateFile(m_settings->fileName());
    m_settings->setValue(key, value);
    changed();
}
void UserDefaults::setBoolean(const QString& key, bool value) {
    makePrivateFile(m_settings->fileName());
    m_settings->setValue(key, value);
    changed();
}
void UserDefaults::setInteger(const QString& key, qint64 value) {
    makePrivateFile(m_settings->fileName());
    m_settings->setValue(key, qlonglong(value));
    changed();
}
void UserDefaults::setNumber(const QString& key, double value) {
    makePrivateFile(m_settings->fileName());
    m_settings->setValue(key, value);
    changed();
}
void UserDefaults::setBytes(const QString& key, const QByteArray& value) {
    makePrivateFile(m_settings->fileName());
    m_settings->setValue(key, value);
    changed();
}
void UserDefaults::setValue(const QString& key, const QVariant& value) {
    makePrivateFile(m_settings->fileName());
    m_settings->setValue(key, value);
    changed();
}
void UserDefaults::remove(const QString& key) {
    m_settings->remove(key);
    changed();
}

bool UserDefaults::sync() {
    if (!m_writer) return false;
    // In order after the writes already asked for.
    m_writer->pool.waitForDone();
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace orvek
