#include "SQLClient/SQLError.h"

namespace orvek {

QString SQLError::description() const {
    switch (kind) {
    case Kind::loginFailed:
        // The server's own text already reads "Login failed for user …": saying it twice helps no one.
        if (message.startsWith(QStringLiteral("Login failed"), Qt::CaseInsensitive)) return message;
        return QStringLiteral("Login failed: ") + message;
    case Kind::server:
        return QStringLiteral("SQL Server error ") + QString::number(number) + QStringLiteral(": ") + message;
    case Kind::connectionLost: {
        // The library's words often end without a stop; the sentence shown does not.
        QString text = QStringLiteral("Connection lost: ") + message;
        if (!text.endsWith(u'.') && !text.endsWith(u'?') && !text.endsWith(u'!')) text += u'.';
        return text;
    }
    case Kind::driver:
    case Kind::unreachable:
        return message;
    case Kind::cancelled:
        return QStringLiteral("The query was cancelled.");
    case Kind::timedOut:
        return QStringLiteral("The query timed out.");
    }
    return message;
}

} // namespace orvek
