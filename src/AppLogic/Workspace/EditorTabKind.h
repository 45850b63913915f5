#pragma once
// What an editor tab shows. Only query tabs (file tabs and untitled text tabs among them) are saved
// with the session, can be split and ask before closing because of unsaved text.

#include <QString>

namespace orvek {

struct EditorTabKind {
    enum class Case { Browser, Query, Plan, Compare, Problems, ServerReport, SchemaCompare, ERDiagram, Tool };

    Case kind = Case::Query;
    QString schema; // a browser tab's table
    QString table;

    static EditorTabKind browser(QString schema, QString table) {
        return {Case::Browser, std::move(schema), std::move(table)};
    }
    static const EditorTabKind Query;
    static const EditorTabKind Plan;
    static const EditorTabKind Compare;
    static const EditorTabKind Problems;
    static const EditorTabKind ServerReport;
    static const EditorTabKind SchemaCompare;
    static const EditorTabKind ERDiagram;
    static const EditorTabKind Tool;

    bool isQuery() const { return kind == Case::Query; }
    // The payload counts only for browser tabs.
    bool operator==(const EditorTabKind& other) const {
        return kind == other.kind &&
               (kind != Case::Browser || (schema == other.schema && table == other.table));
    }
};

inline const EditorTabKind EditorTabKind::Query{Case::Query, {}, {}};
inline const EditorTabKind EditorTabKind::Plan{Case::Plan, {}, {}};
inline const EditorTabKind EditorTabKind::Compare{Case::Compare, {}, {}};
inline const EditorTabKind EditorTabKind::Problems{Case::Problems, {}, {}};
inline const EditorTabKind EditorTabKind::ServerReport{Case::ServerReport, {}, {}};
inline const EditorTabKind EditorTabKind::SchemaCompare{Case::SchemaCompare, {}, {}};
inline const EditorTabKind EditorTabKind::ERDiagram{Case::ERDiagram, {}, {}};
inline const EditorTabKind EditorTabKind::Tool{Case::Tool, {}, {}};

} // namespace orvek
