#pragma once
// The error of outside programs and of the tool models' own checks; its user text is its message.

#include <QString>

namespace orvek {

struct ToolError {
    QString message;

    ToolError() = default;
    explicit ToolError(QString text)
        : message(std::move(text)) {}
    QString description() const { return message; }
    bool operator==(const ToolError&) const = default;
};

} // namespace orvek
