#pragma once
// The editor window as the other windows' view tests see it: nothing opens; every query and text
// handed over is recorded in order, and the choosers asked for are counted.

#include "StudioUI/Shell/EditorDoors.h"

#include <vector>

namespace orvek::testing {

class RecordingEditorDoors final : public EditorDoors {
public:
    struct Query {
        std::optional<QUuid> connectionID;
        QString database;
        QString text;
        bool operator==(const Query&) const = default;
    };
    struct Text {
        QString text;
        EditorLanguage language = EditorLanguage::sql;
        QString title;
        bool operator==(const Text&) const = default;
    };

    void openQuery(std::optional<QUuid> connectionID, const QString& database, const QString& text) override {
        queries.push_back({connectionID, database, text});
    }
    void openText(const QString& text, EditorLanguage language, const QString& title) override {
        texts.push_back({text, language, title});
    }
    void chooseFiles() override { ++fileChoosers; }
    void chooseFolder() override { ++folderChoosers; }

    std::vector<Query> queries;
    std::vector<Text> texts;
    int fileChoosers = 0;
    int folderChoosers = 0;
};

} // namespace orvek::testing
