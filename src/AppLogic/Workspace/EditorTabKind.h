#pragma once
// What an editor tab shows. Only query tabs (file tabs and untitled text tabs among them) are saved
// with the session, can be split and ask before closing because of unsaved text.

#include <QString>

namespace orvek {

struct EditorTabKind {
    enum class Case { browser, query, plan, compare, problems, serverReport, schemaCompare, erDiagram, tool };

    Case kind = Case::query;
    QString schema; // a browser tab's table
    QString table;

    static EditorTabKind browser(QString schema, QString table) {
        return {Case::browser, std::move(schema), std::move(table)};
    }
    static const EditorTabKind query;
    static const EditorTabKind plan;
    static const EditorTabKind compare;
    static const EditorTabKind problems;
    static const EditorTabKind serverReport;
    static const EditorTabKind schemaCompare;
    static const EditorTabKind erDiagram;
    static const EditorTabKind tool;

    bool isQuery() const { return kind == Case::query; }
    // The payload counts only for browser tabs.
    bool operator==(const EditorTabKind& other) const {
        return kind == other.kind &&
               (kind != Case::browser || (schema == other.schema && table == other.table));
    }
};

inline const EditorTabKind EditorTabKind::query{Case::query, {}, {}};
inline const EditorTabKind EditorTabKind::plan{Case::plan, {}, {}};
inline const EditorTabKind EditorTabKind::compare{Case::compare, {}, {}};
inline const EditorTabKind EditorTabKind::problems{Case::problems, {}, {}};
inline const EditorTabKind EditorTabKind::serverReport{Case::serverReport, {}, {}};
inline const EditorTabKind EditorTabKind::schemaCompare{Case::schemaCompare, {}, {}};
inline const EditorTabKind EditorTabKind::erDiagram{Case::erDiagram, {}, {}};
inline const EditorTabKind EditorTabKind::tool{Case::tool, {}, {}};

} // namespace orvek
