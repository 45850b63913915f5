// Formats a generated script of 1, 2 and 4 MB (counted in UTF-16 units) in the standard style and
// prints the throughput of each (median of three runs); the last line is the 1 MB figure. The time
// should grow linearly with the size.
#include "SQLKit/Format/SQLFormatter.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// A mix of the statements real scripts hold: DDL, CTEs, joins, MERGE, CASE, nested subqueries,
// procedures with blocks and TRY/CATCH, comments.
QString chunk(int n) {
    const QString i = QString::number(n);
    return u"-- section "_s + i +
           u"\n"_s
           u"CREATE TABLE dbo.Orders"_s +
           i +
           u" (id int NOT NULL PRIMARY KEY, customer_id int, total decimal(10, 2), created datetime2 DEFAULT SYSDATETIME())\n"_s
           u"GO\n"_s
           u"WITH recent AS (SELECT o.id, o.customer_id, o.total FROM dbo.Orders o WHERE o.created > DATEADD(day, -30, GETDATE()))\n"_s
           u"SELECT c.name, COUNT(*) AS orders, SUM(r.total) AS total /* all */ FROM recent r INNER JOIN dbo.Customers c ON c.id = r.customer_id AND c.active = 1 "_s
           u"LEFT JOIN dbo.Notes n ON n.customer_id = c.id WHERE r.total BETWEEN 10 AND 500 AND (c.region = N'EU' OR c.region = N'US') "_s
           u"GROUP BY c.name HAVING COUNT(*) > 2 ORDER BY total DESC;\n"_s
           u"MERGE dbo.Target t USING dbo.Source s ON t.id = s.id WHEN MATCHED THEN UPDATE SET t.v = s.v, t.w = s.w "_s
           u"WHEN NOT MATCHED THEN INSERT (id, v) VALUES (s.id, s.v);\n"_s
           u"SELECT a, CASE WHEN b > 1 THEN 'x' WHEN b < 0 THEN 'y' ELSE 'z' END AS kind FROM t WHERE id IN (SELECT id FROM u WHERE u.k IN (SELECT k FROM w))\n"_s
           u"GO\n"_s
           u"CREATE PROCEDURE dbo.p"_s +
           i +
           u" @a int, @b nvarchar(50) = NULL AS\nBEGIN\n  SET NOCOUNT ON;\n"_s
           u"  BEGIN TRY\n    IF @a > 0 BEGIN UPDATE dbo.t SET x = @a WHERE id = @a END ELSE BEGIN DELETE FROM dbo.t WHERE id = -@a END\n"_s
           u"  END TRY\n  BEGIN CATCH\n    THROW;\n  END CATCH\nEND\nGO\n"_s;
}

QString script(qsizetype bytes) {
    QString out;
    for (int n = 0; out.size() < bytes; ++n)
        out += chunk(n);
    return out;
}

// The median of three timed runs, after one untimed run that warms the caches and word tables.
double run(qsizetype bytes) {
    const QString text = script(bytes);
    FormatOptions options;
    if (!SQLFormatter::format(text, options)) {
        std::printf("formatting failed\n");
        return 0;
    }
    std::vector<double> seconds;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto result = SQLFormatter::format(text, options);
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(seconds.begin(), seconds.end());
    const double mb = double(text.size()) / (1024.0 * 1024.0);
    std::printf("%.0f MB: %.3f s, %.2f MB/s\n", mb, seconds[1], mb / seconds[1]);
    return mb / seconds[1];
}

} // namespace

int main() {
    const qsizetype mb = 1024 * 1024;
    const double one = run(mb);
    run(2 * mb);
    run(4 * mb);
    std::printf("format MB/s: %.2f\n", one);
    return one > 0 ? 0 : 1;
}
