/*
 * Cuts the text to the judged part and runs the detector on it, both on a pool thread; the text is
 * moved into the task, which then owns it.
 */
#include "StudioUI/Hubs/DialectSniffing.h"

#include "AppLogic/Dialect/TabDialect.h"
#include "SQLKit/Dialect/SQLDialectSniffer.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace orvek {

QFuture<DialectGuess> PooledDialectSniffing::sniff(QThreadPool& pool, QString text) {
    return QtConcurrent::run(
        &pool, [text = std::move(text)] { return SQLDialectSniffer::detect(TabDialect::judgedPart(text)); });
}

} // namespace orvek
