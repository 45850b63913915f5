#pragma once
// The state of a tool's main load, as the tool header and the phase banner draw it.

#include <QString>

#include <optional>

namespace orvek {

struct ToolPhase {
    enum class Case { loading, failed, idle, loaded };
    Case kind = Case::idle;
    QString text; // the label of loading, the message of failed

    static ToolPhase loading(QString label) { return {Case::loading, std::move(label)}; }
    static ToolPhase failed(QString message) { return {Case::failed, std::move(message)}; }
    static ToolPhase idle() { return {}; }
    static ToolPhase loaded() { return {Case::loaded, {}}; }

    bool isLoading() const { return kind == Case::loading; }
    std::optional<QString> error() const {
        if (kind == Case::failed) return text;
        return std::nullopt;
    }
    bool operator==(const ToolPhase& other) const {
        if (kind != other.kind) return false;
        return (kind != Case::loading && kind != Case::failed) || text == other.text;
    }
};

} // namespace orvek
