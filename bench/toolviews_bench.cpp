// The tool views at scale, offscreen.
// Goals: the selection summary over a 100,000-row numeric column < 50 ms (beside reading the same
// cells alone); a 2,000 x 20 data compare grid painted < 100 ms; an assistant answer's piece painted
// in the chat view in a median < 16 ms.

#include "throwaway_home.h"
#include "toolviews_chat.h"
#include "toolviews_compare.h"
#include "toolviews_summary.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const orvek::bench::SummaryTimes summary = orvek::bench::summaryTimes();
    std::printf("summary ms: %.2f (reading the cells alone: %.2f)\n", summary.summaryMs, summary.cellsMs);
    std::printf("compare grid paint ms: %.2f\n", orvek::bench::compareGridPaintMedianMs());
    const double chat = orvek::bench::chatPieceMedianMs();
    std::printf("chat piece ms: %.2f\n", chat);
    return 0;
}
