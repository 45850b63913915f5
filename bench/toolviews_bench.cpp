// The tool views at scale, offscreen.
// Goals: the selection summary over a 100,000-row numeric column < 50 ms (beside reading the same
// cells alone); an assistant answer's piece painted in the chat view in a median < 16 ms.

#include "toolviews_chat.h"
#include "toolviews_summary.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const orvek::bench::SummaryTimes summary = orvek::bench::summaryTimes();
    std::printf("summary ms: %.2f (reading the cells alone: %.2f)\n", summary.summaryMs, summary.cellsMs);
    const double chat = orvek::bench::chatPieceMedianMs();
    std::printf("chat piece ms: %.2f\n", chat);
    return 0;
}
