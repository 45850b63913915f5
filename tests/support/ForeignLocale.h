#pragma once
// A German locale made by the test process itself, for checks that the user's locale does not leak
// into what the libraries write. The C library finds locales through LOCPATH, which may only be set
// before threads start: `prepare()` points it at a folder of this process, then at the system's
// locale folder (locales kept only in the system's archive are out of reach from then on), and
// `german()` compiles the locale there on first use (localedef, a few seconds). The folder goes
// when the process ends.

#include <QString>

#include <expected>

namespace orvek::test::ForeignLocale {

// Call from a static initialiser of the test binary, before main() starts any thread.
void prepare();
// The locale name for setlocale(), or why it could not be made.
std::expected<QString, QString> german();

// Sets the whole C locale to `name` for its lifetime, as an application object does from the
// environment, and puts back what was there before.
class Scope {
public:
    explicit Scope(const QString& name);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    bool active() const { return m_active; }

private:
    QByteArray m_previous;
    bool m_active = false;
};

} // namespace orvek::test::ForeignLocale
