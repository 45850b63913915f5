#pragma once
// The "Open Server Trace File" window: a saved connection, the .xel files of the server's log
// folder, a path or pattern on the server's disk, and Open, which reads it into a trace document
// window and closes this one. The form and its model are built when the window is first shown and
// dropped when it closes, so a window opened again starts afresh; a read still running then goes
// on with the model it holds. Main thread only.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Trace/ServerFileOpenModel.h"
#include "Persistence/SavedConnection.h"

#include <QMainWindow>
#include <QSize>

#include <memory>

namespace orvek {

class SavedConnectionSource;
class ServerFileOpenContent;
class WindowMenus;
class WindowOpener;

struct ServerFileOpenContext {
    AppEnvironment env;
    // The saved connections, read each time the window is shown afresh.
    SavedConnectionSource& connections;
    // The application's menus in the window's bar.
    WindowMenus& menus;
    // Where the documents the window reads open: each in its own document window.
    WindowOpener& opener;
};

class ServerFileOpenView : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{680, 480};
    static constexpr QSize minimumContentSize{620, 420};
    static QString windowTitleText() { return QStringLiteral("Open Server Trace File"); }

    explicit ServerFileOpenView(ServerFileOpenContext context, QWidget* parent = nullptr);
    ~ServerFileOpenView() override;

    // None before the window was first shown, and again once it closed.
    ServerFileOpenModel* model() const { return m_model.get(); }
    ServerFileOpenContent* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showWaiting();
    void build();

    ServerFileOpenContext m_context;
    std::shared_ptr<ServerFileOpenModel> m_model; // shared: a read outlives a closed window
    ServerFileOpenContent* m_content = nullptr;
};

} // namespace orvek
