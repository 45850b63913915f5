// Live validation and local rename speed on many small pieces. Cuts scripts of 4,000 and 8,000
// one-line batches (the larger about 270 KB, near the live validator's length limit) into the
// batches it would send, and renames a table alias and a variable in one batch of 4,000 and of
// 8,000 statements. Prints the median milliseconds of each and the ratio between the two sizes
// (2 for linear work, 4 for quadratic). The last line is "validation batches 8000 ms: X". Goal:
// linear.
#include "AppLogic/Validation/ParseOnly.h"
#include "SQLKit/Editing/LocalRename.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace orvek;
using Clock = std::chrono::steady_clock;

namespace {

// One-line batches as a long deployment script has them: a statement, then GO.
QString batches(int count) {
    QString s;
    for (int i = 0; i < count; ++i)
        s += QStringLiteral("SELECT %1 FROM dbo.Settings;\nGO\n").arg(i);
    return s;
}

// One batch of statements using one variable and one alias.
QString statements(int count) {
    QString s = QStringLiteral("DECLARE @total int = 0;\n");
    for (int i = 1; i < count; ++i)
        s += QStringLiteral("SELECT @total = @total + COUNT(*) FROM dbo.T%1 AS t WHERE t.Id > %2;\n")
                 .arg(i % 50)
                 .arg(i);
    return s;
}

double medianMillis(int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main() {
    double batchMs[2] = {};
    double renameMs[2] = {};
    double aliasMs[2] = {};
    const int sizes[2] = {4000, 8000};
    for (int k = 0; k < 2; ++k) {
        const QString script = batches(sizes[k]);
        size_t sent = 0;
        batchMs[k] = medianMillis(9, [&] {
            sent = 0;
            for (const ParseOnly::OutgoingBatch& b : ParseOnly::outgoingBatches(script))
                sent += b.sql.isEmpty() ? 0 : 1;
        });
        std::printf("validation batches %d (%lld units, %zu sent) ms: %.2f\n", sizes[k],
                    (long long)script.size(), sent, batchMs[k]);

        const QString text = statements(sizes[k]);
        const qsizetype caret = text.lastIndexOf(u"@total") + 2;
        renameMs[k] = medianMillis(5, [&] {
            if (!LocalRename::rename(text, caret, u"@sum")) std::printf("rename refused\n");
        });
        std::printf("rename variable %d statements ms: %.2f\n", sizes[k], renameMs[k]);
        const qsizetype alias = text.lastIndexOf(u"t.Id") + 1;
        aliasMs[k] = medianMillis(5, [&] {
            if (!LocalRename::rename(text, alias, u"tab")) std::printf("rename refused\n");
        });
        std::printf("rename alias %d statements ms: %.2f\n", sizes[k], aliasMs[k]);
    }
    std::printf("rename variable 8000/4000 ratio: %.2f\n", renameMs[1] / renameMs[0]);
    std::printf("rename alias 8000/4000 ratio: %.2f\n", aliasMs[1] / aliasMs[0]);
    std::printf("validation batches 8000/4000 ratio: %.2f\n", batchMs[1] / batchMs[0]);
    std::printf("validation batches 8000 ms: %.2f\n", batchMs[1]);
    return 0;
}
