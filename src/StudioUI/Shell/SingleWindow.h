#pragma once
// The application's single windows: one of each at most, made on first showing and brought forward
// after. A window is a typed value: its object name and the maker that builds it over the services
// the studio fills (SingleWindowServices, which the tool registry defines). A window given without
// its maker fails to compile, so no menu item can open a window the application cannot make. The
// tool registry holds every window beside the editor, each in its tool's entry.

#include <QString>
#include <QStringView>

class QWidget;

namespace orvek {

struct SingleWindowServices;

class SingleWindow {
public:
    using Maker = QWidget* (*)(const SingleWindowServices& services);

    // "sql-search": the window's object name, unique among the single windows; `make` builds it.
    consteval SingleWindow(QStringView name, Maker make)
        : m_name(name)
        , m_make(make) {
        // Not a constant expression, so a window without a maker does not compile.
        if (!make) throw "a single window needs its maker";
    }

    // The editor window, which the studio makes itself (it has no maker of its own here).
    static constexpr SingleWindow editor() { return SingleWindow(u"editor"); }

    QStringView name() const { return m_name; }
    // Builds the window; none for the editor window, which has its own maker in the studio.
    QWidget* make(const SingleWindowServices& services) const { return m_make ? m_make(services) : nullptr; }

    friend bool operator==(const SingleWindow& a, const SingleWindow& b) { return a.m_name == b.m_name; }
    friend bool operator<(const SingleWindow& a, const SingleWindow& b) { return a.m_name < b.m_name; }

private:
    constexpr explicit SingleWindow(QStringView name)
        : m_name(name) {}

    QStringView m_name;
    Maker m_make = nullptr;
};

// The window's object name: "editor", "sql-search", "multi-server" or "server-file".
inline QString singleWindowName(SingleWindow window) {
    return window.name().toString();
}

} // namespace orvek
