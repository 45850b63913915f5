/*
 * Carries profiles and keymaps as JSON between their stores and files the user picks. An import
 * asks for a path, reads the bytes under a size cap and hands them to the store; an export asks
 * for a path, takes the bytes from the store and writes them through AtomicFile. A dismissed
 * chooser ends either one silently, and an alert appears only when something failed or was
 * skipped. No state is kept here between calls.
 */
#include "StudioUI/Settings/SettingsFiles.h"

#include "AppLogic/Settings/FormatProfileStore.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <expected>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Both files are a few kilobytes; the stores refuse anything above a megabyte, so nothing larger is
// read into memory at all.
constexpr qint64 maxImportSize = 1024 * 1024;

void tell(const QString& text, const QString& informative, QWidget* parent) {
    ModalAlert alert;
    alert.text = text;
    alert.informativeText = informative;
    alert.buttons = {QObject::tr("OK")};
    Modal::run(alert, parent);
}

// An empty list from the chooser becomes nullopt, which callers take as a quiet stop, not as a
// failure.
std::optional<QString> chooseToOpen(QWidget* parent) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFile;
    request.nameFilters = {QObject::tr("JSON files (*.json)")};
    const QStringList paths = Modal::choose(request, parent);
    if (paths.isEmpty()) return std::nullopt;
    return paths.front();
}

std::optional<QString> chooseToSave(const QString& suggested, QWidget* parent) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.suggestedName = suggested;
    request.defaultSuffix = u"json"_s;
    request.nameFilters = {QObject::tr("JSON files (*.json)")};
    const QStringList paths = Modal::choose(request, parent);
    if (paths.isEmpty()) return std::nullopt;
    return paths.front();
}

// The error is a bare phrase because the import functions set it in parentheses inside their own
// sentence. A file of exactly 1048576 bytes still passes; one byte more is refused.
std::expected<QByteArray, QString> readImport(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(file.errorString());
    if (file.size() > maxImportSize) return std::unexpected(QObject::tr("the file is larger than 1 MB"));
    // Asks for one byte above the limit, so a file that grew after the size check, or reported too
    // small a size, shows up as too large instead of being cut off unnoticed.
    QByteArray bytes = file.read(maxImportSize + 1);
    if (file.error() != QFileDevice::NoError) return std::unexpected(file.errorString());
    if (bytes.size() > maxImportSize) return std::unexpected(QObject::tr("the file is larger than 1 MB"));
    return bytes;
}

} // namespace

namespace FormatProfileFiles {

// Dots are stripped after the slashes are replaced: "../x" becomes "..-x", then "-x", and ends as
// "-x.json". A name left empty or blank, such as "..", falls back to "Profile.json".
QString suggestedName(const QString& profileName) {
    QString name = profileName;
    name.replace(u'/', u'-');
    name.replace(QChar(0), u'-');
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.trimmed().isEmpty()) name = QObject::tr("Profile");
    return name + u".json"_s;
}

void importProfile(FormatProfileStore& store, QWidget* parent) {
    const auto path = chooseToOpen(parent);
    if (!path) return;
    QString failure;
    // The chain runs the store's import only on bytes that were read, and copies whichever message
    // applies into failure, since bytes and imported end with the chain.
    if (const auto bytes = readImport(*path); !bytes) {
        failure = bytes.error();
    } else if (const auto imported = store.importProfile(*bytes); !imported) {
        failure = imported.error().description();
    } else {
        return;
    }
    tell(QObject::tr("Couldn't import the profile"),
         QObject::tr("That file isn't an Orvek formatting profile (") + failure + u")."_s, parent);
}

void exportProfile(FormatProfileStore& store, const QString& id, QWidget* parent) {
    const auto profile = store.profile(id);
    if (!profile) return;
    const auto path = chooseToSave(suggestedName(profile->name), parent);
    if (!path) return;
    // Encoding comes before the write, so a profile that can't be encoded leaves the chosen file
    // untouched.
    const auto bytes = store.exported(id);
    if (!bytes) {
        tell(QObject::tr("Couldn't export the profile"), bytes.error().description(), parent);
        return;
    }
    if (const auto written = AtomicFile::write(*path, *bytes, AtomicFile::Access::export_); !written)
        tell(QObject::tr("Couldn't export the profile"), written.error().text, parent);
}

} // namespace FormatProfileFiles

namespace KeymapFiles {

void importKeymap(KeymapStore& store, QWidget* parent) {
    const auto path = chooseToOpen(parent);
    if (!path) return;
    const auto bytes = readImport(*path);
    // When the read failed, skipped is a default-made success with an empty list. It says nothing
    // about the import then, so bytes has to be tested first, here and when the message is picked.
    const auto skipped = bytes ? store.importKeymap(*bytes) : std::expected<QStringList, KeymapError>();
    if (!bytes || !skipped) {
        tell(QObject::tr("Couldn't import the keymap"),
             QObject::tr("That file isn't an Orvek keymap (") +
                 (bytes ? skipped.error().description() : bytes.error()) + u")."_s,
             parent);
        return;
    }
    // The import itself succeeded here; the store's list of what it left out is shown one entry
    // per line.
    if (!skipped->isEmpty())
        tell(QObject::tr("Some shortcuts weren't imported"), skipped->join(u'\n'), parent);
}

void exportKeymap(const KeymapStore& store, QWidget* parent) {
    const auto path = chooseToSave(QObject::tr("Orvek Keymap.json"), parent);
    if (!path) return;
    auto written = AtomicFile::write(*path, store.exportKeymap(), AtomicFile::Access::export_);
    if (!written) tell(QObject::tr("Couldn't export the keymap"), written.error().text, parent);
}

} // namespace KeymapFiles
} // namespace orvek
