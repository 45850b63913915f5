#pragma once
// Importing and exporting a formatting profile or the whole keymap as a JSON file the user chooses.
// The stores own the formats and what an import changes; these move the bytes between the store and
// the file, and say what went wrong. Each returns once its chooser and any alert are dismissed.
// Main thread only.

#include <QString>

class QWidget;

namespace orvek {

class FormatProfileStore;
class KeymapStore;

namespace FormatProfileFiles {
void importProfile(FormatProfileStore& store, QWidget* parent = nullptr);
// Nothing, not even a chooser, when no profile has that id.
void exportProfile(FormatProfileStore& store, const QString& id, QWidget* parent = nullptr);
// "<name>.json" as one file name: a name's slashes and leading dots can't lead it elsewhere.
QString suggestedName(const QString& profileName);
} // namespace FormatProfileFiles

namespace KeymapFiles {
void importKeymap(KeymapStore& store, QWidget* parent = nullptr);
void exportKeymap(const KeymapStore& store, QWidget* parent = nullptr);
} // namespace KeymapFiles

} // namespace orvek
