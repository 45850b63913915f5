// Schema compare speed: two generated catalogs of 5,000 objects (tables with keys, indexes, checks
// and foreign keys; views, functions, procedures and triggers of realistic length), one in ten
// different. Prints the lexer's time over all scripts of both sides (the anchor, same run), the
// comparison's time, and the deployment script's time per difference at 500, 1,000, 2,000 and
// 4,000 checked differences. The last line is "schema compare 5000 s: X", the comparison's time
// in seconds. Goals: X < 1; the script's time per difference flat within 1.5x across the sizes.
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/SchemaCompare/SchemaComparison.h"
#include "SQLKit/SchemaDeploy/SchemaDeployer.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace orvek;
using Clock = std::chrono::steady_clock;

namespace {

// Indices 0 to 1999 become tables and the remaining 3,000 become modules, so tableCount has to
// stay below objectCount for both sorts to appear. Module numbers are also wrapped by tableCount
// when they pick the tables they read.
constexpr int objectCount = 5000;
constexpr int tableCount = 2000;

double seconds(Clock::time_point from) {
    // Reads the clock at the moment of the call, so it has to come straight after the timed work;
    // anything placed in between would be counted.
    return std::chrono::duration<double>(Clock::now() - from).count();
}

QString num(int n) {
    return QString::number(n);
}

// Table i: keys, a unique constraint, indexes, a check, and foreign keys to two earlier tables.
TableDetail table(int i, bool changed) {
    // With `changed` set, the table differs in three places: a wider Name, an extra Note column
    // and one more included column on the Created index. Everything else depends on i alone, so
    // two calls with the same i and flag describe the same table.
    TableDetail t;
    t.schema = i % 3 == 0 ? QStringLiteral("Sales") : QStringLiteral("dbo");
    t.name = QStringLiteral("Table_") + num(i);
    // Fills just the three properties that every column needs; identity and default are set
    // afterwards on the returned copy, before it is pushed into the table.
    const auto column = [](QString name, QString type, bool nullable) {
        ColumnDetail c;
        c.name = std::move(name);
        c.type = std::move(type);
        c.isNullable = nullable;
        return c;
    };
    ColumnDetail id = column(QStringLiteral("Id"), QStringLiteral("int"), false);
    id.isIdentity = true;
    t.columns.push_back(id);
    t.columns.push_back(column(QStringLiteral("Code"), QStringLiteral("nvarchar(20)"), false));
    t.columns.push_back(column(QStringLiteral("Name"),
                               changed ? QStringLiteral("nvarchar(200)") : QStringLiteral("nvarchar(100)"),
                               true));
    ColumnDetail status = column(QStringLiteral("Status"), QStringLiteral("tinyint"), false);
    // Only the table number varies in this name, and both sides get the same one, so the default
    // never adds a difference of its own.
    status.defaultName = QStringLiteral("DF__Table_") + num(i) + QStringLiteral("__Statu__5AEE82B9");
    status.defaultDefinition = QStringLiteral("((0))");
    t.columns.push_back(status);
    t.columns.push_back(column(QStringLiteral("ParentId"), QStringLiteral("int"), true));
    t.columns.push_back(column(QStringLiteral("OwnerId"), QStringLiteral("int"), true));
    t.columns.push_back(column(QStringLiteral("CreatedAt"), QStringLiteral("datetime2(3)"), false));
    if (changed) t.columns.push_back(column(QStringLiteral("Note"), QStringLiteral("nvarchar(max)"), true));
    t.primaryKey = KeyDetail{QStringLiteral("PK_Table_") + num(i),
                             KeyDetail::Kind::primaryKey,
                             true,
                             {{QStringLiteral("Id"), false}}};
    t.uniques = {KeyDetail{QStringLiteral("UQ_Table_") + num(i) + QStringLiteral("_Code"),
                           KeyDetail::Kind::unique,
                           false,
                           {{QStringLiteral("Code"), false}}}};
    t.checks = {CheckDetail{QStringLiteral("CK_Table_") + num(i) + QStringLiteral("_Status"),
                            QStringLiteral("([Status]>=(0) AND [Status]<=(9))")}};
    IndexDetail created;
    created.name = QStringLiteral("IX_Table_") + num(i) + QStringLiteral("_Created");
    created.columns = {{QStringLiteral("CreatedAt"), true}};
    created.included = changed ? QStringList{QStringLiteral("Name"), QStringLiteral("Status")}
                               : QStringList{QStringLiteral("Name")};
    t.indexes.push_back(created);
    IndexDetail parent;
    parent.name = QStringLiteral("IX_Table_") + num(i) + QStringLiteral("_Parent");
    parent.columns = {{QStringLiteral("ParentId"), false}};
    parent.filter = QStringLiteral("([ParentId] IS NOT NULL)");
    t.indexes.push_back(parent);
    // Appends to t directly. The schema of the referenced table is worked out from j by the same
    // rule that sets t.schema above; if one changes without the other, keys would name tables that
    // do not exist. Table_9 is in Sales, Table_4 in dbo.
    const auto reference = [&](int j, const QString& columnName) {
        const QString schema = j % 3 == 0 ? QStringLiteral("Sales") : QStringLiteral("dbo");
        t.foreignKeys.push_back(
            ForeignKeyDetail{QStringLiteral("FK_Table_") + num(i) + QStringLiteral("_") + columnName,
                             {columnName},
                             schema,
                             QStringLiteral("Table_") + num(j),
                             {QStringLiteral("Id")},
                             QStringLiteral("NO_ACTION"),
                             QStringLiteral("NO_ACTION")});
    };
    if (i > 0) reference((i * 7) % i, QStringLiteral("ParentId"));
    // Halving always lands on an earlier table, so these keys cannot form a cycle: Table_9 points
    // to Table_4. Tables 0 and 1 get no OwnerId key.
    if (i > 1) reference(i / 2, QStringLiteral("OwnerId"));
    return t;
}

// Module i: a procedure, function, view or trigger of some 40 lines with comments, a label,
// dynamic SQL and references to tables and earlier modules.
CompareObject module(int i, bool changed) {
    // The order matters: i % 4 picks the entry, so modules 0, 1, 2 and 3 are a procedure, a
    // function, a view and a trigger, and the reference rule further down tests i % 4 as well.
    static const CompareObjectType kinds[] = {CompareObjectType::procedure, CompareObjectType::function,
                                              CompareObjectType::view, CompareObjectType::trigger};
    const CompareObjectType type = kinds[i % 4];
    const QString name = QStringLiteral("Module_") + num(i);
    // Wrapping keeps both names inside the generated tables although there are more modules than
    // tables: module 2100 reads Table_100 and Table_1300. When i is a multiple of 500 both come
    // out the same, as with module 500, which joins Table_500 to itself.
    const QString t1 = QStringLiteral("Table_") + num(i % tableCount),
                  t2 = QStringLiteral("Table_") + num((i * 13) % tableCount);
    QString body = QStringLiteral(
        "    -- Reads the open rows of %1 and their parents.\n"
        "    /* Kept in step with the nightly job:\n"
        "       the status values are 0 to 9. */\n"
        "    SELECT a.[Id], a.[Code], a.[Name], b.[Name] AS ParentName,\n"
        "           COUNT(*) OVER (PARTITION BY a.[Status]) AS StatusCount\n"
        "    FROM dbo.[%1] AS a\n"
        "    LEFT JOIN dbo.[%2] AS b ON b.[Id] = a.[ParentId]\n"
        "    WHERE a.[Status] IN (1, 2, 3) AND a.[CreatedAt] >= DATEADD(day, -30, SYSUTCDATETIME())\n"
        "      AND a.[Code] LIKE N'A%' -- only the A series\n");
    // Both names go in with one call, which fills the two %1 places and the %2 together. The
    // percent sign in N'A%' survives because no digit follows it; new text in the body has to
    // respect that.
    body = body.arg(t1, t2);
    QString script;
    QString detailType;
    switch (type) {
    case CompareObjectType::procedure:
        detailType = QStringLiteral("P");
        script = QStringLiteral("CREATE PROCEDURE [dbo].[") + name +
                 QStringLiteral("]\n    @from int = 0,\n    @to int = 100\nAS\nBEGIN\n"
                                "    SET NOCOUNT ON;\n") +
                 QStringLiteral("    DECLARE @sql nvarchar(max) = N'SELECT TOP (10) * FROM dbo.") + t1 +
                 QStringLiteral(" WHERE Id BETWEEN @a AND @b';\n    EXEC sp_executesql @sql, N'@a int, @b "
                                "int', @from, @to;\n") +
                 QStringLiteral("retry:\n    BEGIN TRY\n") + body +
                 QStringLiteral("    END TRY\n    BEGIN CATCH\n        IF ERROR_NUMBER() = 1205 GOTO "
                                "retry;\n        THROW;\n    END CATCH\nEND\n");
        break;
    case CompareObjectType::function:
        detailType = QStringLiteral("IF");
        script = QStringLiteral("CREATE FUNCTION [dbo].[") + name +
                 QStringLiteral("] (@status tinyint)\nRETURNS TABLE\nAS\nRETURN\n(\n") + body +
                 QStringLiteral(")\n");
        break;
    case CompareObjectType::view:
        detailType = QStringLiteral("V");
        script = QStringLiteral("CREATE VIEW [dbo].[") + name + QStringLiteral("]\nAS\n") + body;
        break;
    default:
        detailType = QStringLiteral("TR");
        script = QStringLiteral("CREATE TRIGGER [dbo].[") + name + QStringLiteral("] ON dbo.[") + t1 +
                 QStringLiteral("] AFTER INSERT, UPDATE\nAS\nBEGIN\n    SET NOCOUNT ON;\n    IF NOT EXISTS "
                                "(SELECT 1 FROM inserted) RETURN;\n") +
                 body + QStringLiteral("END\n");
        break;
    }
    // The searched text must match the body's IN list exactly. If the body is reworded and this is
    // not, a changed module equals its unchanged twin and the number of differences drops.
    if (changed) script.replace(QStringLiteral("IN (1, 2, 3)"), QStringLiteral("IN (1, 2, 3, 4)"));
    std::map<QString, QString> detail{{QStringLiteral("type_code"), detailType}};
    // A trigger also carries its parent, the same table that its ON clause names.
    if (type == CompareObjectType::trigger) {
        detail[QStringLiteral("parent_schema")] = QStringLiteral("dbo");
        detail[QStringLiteral("parent_name")] = t1;
    }
    // References are written in lower case throughout, including the module names added below,
    // while the objects themselves have mixed-case names.
    QStringList references{QStringLiteral("dbo.") + t1.toLower(), QStringLiteral("dbo.") + t2.toLower()};
    // The first eight modules have nothing far enough back to refer to, and triggers are left out.
    // The number is always lower than i, so modules never depend on each other in a circle: module
    // 8 refers to module_0. The script text does not mention this module; only the list does.
    if (i >= 8 && type != CompareObjectType::trigger)
        references << QStringLiteral("dbo.module_") + num(i - 8 + (i % 4 == 2 ? 1 : 0));
    return CompareObject::make(type, QStringLiteral("dbo"), name, script, std::move(detail),
                               std::move(references));
}

// The two sides; `differing` objects differ, spread evenly: changed in place, or only on one side.
std::pair<std::vector<CompareObject>, std::vector<CompareObject>> catalogs(int differing) {
    // Each object is generated once per side from the same number. The target version is always
    // the unchanged one, so a difference comes either from the source's `changed` flag or from
    // leaving one side out.
    std::vector<CompareObject> source, target;
    source.reserve(objectCount);
    target.reserve(objectCount);
    int made = 0;
    for (int i = 0; i < objectCount; ++i) {
        // Evenly spread: object i differs when the running share falls behind.
        const bool differs = (long long)(i + 1) * differing / objectCount > made;
        // For 500 differences the share first reaches 1 at i = 9, then 2 at i = 19, and so on. It
        // rises by at most one per object, so the total comes out exact as long as `differing`
        // does not exceed objectCount.
        if (differs) ++made;
        const bool isTable = i < tableCount;
        // Modules are numbered from 0 again, so object 2000 is Module_0.
        const int n = isTable ? i : i - tableCount;
        CompareObject s = isTable ? CompareObject::fromTable(table(n, differs)) : module(n, differs);
        CompareObject t = isTable ? CompareObject::fromTable(table(n, false)) : module(n, false);
        // Taken after the count goes up, so the first difference has kind 1. In every ten
        // differences the third exists only in the source, the seventh only in the target, and
        // eight are changed in place: 500 differences give 50, 50 and 400, and 4,950 objects on
        // each side.
        const int kind = made % 10;
        if (differs && kind == 3) {
            source.push_back(std::move(s)); // only in the source
        } else if (differs && kind == 7) {
            target.push_back(std::move(t)); // only in the target
        } else {
            source.push_back(std::move(s));
            target.push_back(std::move(t));
        }
    }
    return {std::move(source), std::move(target)};
}

} // namespace

int main() {
    auto [source, target] = catalogs(objectCount / 10);

    // The anchor: the lexer over every script of both sides.
    auto start = Clock::now();
    // Both sums are printed below, so the result of every tokenize call is used.
    size_t tokens = 0;
    qsizetype units = 0;
    for (const auto* side : {&source, &target})
        for (const CompareObject& o : *side) {
            tokens += Lexer::tokenize(o.script).size();
            units += o.script.size();
        }
    const double lexSeconds = seconds(start);
    std::printf("lexer over all scripts: %.3f s (%zu tokens, %.1f MB of UTF-16)\n", lexSeconds, tokens,
                double(units) * 2 / 1e6);

    // Starts above any real time so that the first round replaces it. The minimum is kept because
    // other load on the machine can only make a round slower.
    double compareSeconds = 1e9;
    int changed = 0;
    for (int round = 0; round < 3; ++round) { // the best of three
        start = Clock::now();
        // The catalogs are passed without a move because the next round needs them again.
        const SchemaComparison comparison(source, target, SchemaCompareOptions{});
        compareSeconds = std::min(compareSeconds, seconds(start));
        changed = comparison.changedCount();
    }
    std::printf("comparison of %d objects (%d differences): %.3f s (%.1fx the lexer)\n", objectCount, changed,
                compareSeconds, compareSeconds / lexSeconds);

    double lowest = 1e9, highest = 0;
    // The catalogs keep about the same size while the number of differences grows eightfold, so a
    // rising time per difference points to work that grows faster than the checked set.
    for (int size : {500, 1000, 2000, 4000}) {
        auto [s, t] = catalogs(size);
        // Built outside the timed part, so the figures below cover script generation alone. These
        // catalogs serve one comparison and can be moved from.
        const SchemaComparison comparison(std::move(s), std::move(t), SchemaCompareOptions{});
        SchemaDeployer::KeySet checked;
        // Selects everything that is not the same on both sides, including objects found on one
        // side only.
        for (const SchemaDifference& d : comparison.differences())
            if (d.status != CompareStatus::same) checked.insert(d.key);
        double best = 1e9;
        qsizetype length = 0;
        for (int round = 0; round < 3; ++round) {
            start = Clock::now();
            const QString script = SchemaDeployer::script(comparison, checked, SchemaDeployOptions{});
            best = std::min(best, seconds(start));
            length = script.size();
        }
        // Microseconds, divided by the number of keys actually checked and not by the requested
        // size: 0.05 s for 500 keys is 100 us each.
        const double perDifference = best / double(checked.size()) * 1e6;
        lowest = std::min(lowest, perDifference);
        highest = std::max(highest, perDifference);
        std::printf(
            "deployment script, %zu checked differences: %.3f s, %.1f us per difference (%lld characters)\n",
            checked.size(), best, perDifference, (long long)length);
    }
    // 1.00 means perfectly flat. The goals are not enforced here: the program prints its figures
    // and returns 0 whatever they are.
    std::printf("script time per difference, largest over smallest: %.2fx\n", highest / lowest);
    // This is the best round of the first comparison, with one object in ten different; the
    // comparisons built for the larger sizes are not timed.
    std::printf("schema compare 5000 s: %.3f\n", compareSeconds);
    return 0;
}
