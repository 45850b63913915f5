#pragma once
// The chat view at scale: a 1,500-line answer holding 30 fenced blocks streams into the compact
// chat view in 3,000 pieces; each sample is one piece from its arrival until the view has cut the
// whole answer again and painted. Returns the median in milliseconds.

#include "AppLogic/AI/AIChatModel.h"
#include "ToolsUI/AI/AIChatView.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace orvek::bench {

inline QString chatBenchAnswer() {
    QString answer;
    int line = 0;
    for (int block = 0; block < 30; ++block) {
        for (int i = 0; i < 30; ++i, ++line)
            answer += QStringLiteral("Paragraph line %1 explains **why** the `Orders` scan costs so much.\n")
                          .arg(line);
        answer += QStringLiteral("```sql\n");
        ++line;
        for (int i = 0; i < 18; ++i, ++line)
            answer +=
                QStringLiteral("SELECT o.id, o.placed FROM Sales.Orders AS o WHERE o.id = %1;\n").arg(line);
        answer += QStringLiteral("```\n");
        ++line;
    }
    return answer;
}

inline double chatPieceMedianMs() {
    const QString answer = chatBenchAnswer();
    auto calls = std::make_shared<std::vector<StreamProducer<QString>>>();
    AIStreamer streamer = [calls](std::vector<ChatMessage>) {
        auto [stream, producer] = makeStream<QString>();
        calls->push_back(producer);
        return std::move(stream);
    };
    const auto chat =
        AIChatModel::make(AIAction::optimize,
                          {ChatMessage(ChatMessage::Role::system, QStringLiteral("s")),
                           ChatMessage(ChatMessage::Role::user, QStringLiteral("Make it fast"))},
                          QUuid::createUuid(), std::nullopt, std::nullopt, streamer);
    AIChatView view(chat, AIChatRoutes{}, true);
    view.resize(420, 900);
    view.show();
    (void)chat->respond();
    const qsizetype pieces = 3000;
    const qsizetype step = (answer.size() + pieces - 1) / pieces;
    std::vector<double> samples;
    samples.reserve(pieces);
    for (qsizetype at = 0; at < answer.size(); at += step) {
        const QString piece = answer.mid(at, step);
        QElapsedTimer timer;
        timer.start();
        calls->back().push(piece);
        const qsizetype want = at + piece.size();
        while (chat->messages().back().content.size() < want)
            QCoreApplication::processEvents();
        view.repaint();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    calls->back().finish();
    while (chat->isStreaming())
        QCoreApplication::processEvents();
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace orvek::bench
