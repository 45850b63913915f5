#pragma once
// Where the editor hub sniffs the dialect of a text too long to judge on the main thread: it hands
// over the text with its check pool and follows the future. The studio gives the hub the pooled
// one; a test gives one that holds the verdicts back until it hands them over. Main thread.

#include "SQLKit/Dialect/DialectGuess.h"

#include <QFuture>
#include <QString>

class QThreadPool;

namespace orvek {

class DialectSniffing {
public:
    // The verdict on the part of `text` a tab's dialect is judged by.
    virtual QFuture<DialectGuess> sniff(QThreadPool& pool, QString text) = 0;

protected:
    ~DialectSniffing() = default;
};

// Sniffs on the pool it is given.
class PooledDialectSniffing final : public DialectSniffing {
public:
    QFuture<DialectGuess> sniff(QThreadPool& pool, QString text) override;
};

} // namespace orvek
