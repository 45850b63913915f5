// The tool views at scale, offscreen.
// Goal: an assistant answer's piece painted in the chat view in a median < 16 ms.

#include "toolviews_chat.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double chat = orvek::bench::chatPieceMedianMs();
    std::printf("chat piece ms: %.2f\n", chat);
    return 0;
}
