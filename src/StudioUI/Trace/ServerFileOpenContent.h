#pragma once
// The form of the "Open Server Trace File" window: the server picker with List Files, the listed
// .xel files, the path field, the status line and the bottom buttons, all over one
// ServerFileOpenModel. Return and Escape belong to the form (Open and Close) and only while no file
// is read; a second read is refused while one runs, so Cancel always reaches the read the user
// sees. Main thread only.

#include "AppLogic/Trace/ServerFileOpenModel.h"

#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShortcut;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvek {

class ElidedLabel;

struct ServerFileOpenActions {
    // Opens a trace document window for what a read parked.
    std::function<void(const TraceDocumentRequest&)> openDocument;
    // Closes the window the form sits in.
    std::function<void()> dismiss;
};

class ServerFileOpenContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int sizeColumnWidth = 90;
    static constexpr int modifiedColumnWidth = 160;
    static constexpr int statusLines = 2;

    ServerFileOpenContent(std::shared_ptr<ServerFileOpenModel> model, ServerFileOpenActions actions,
                          QWidget* parent = nullptr);
    ~ServerFileOpenContent() override;

    ServerFileOpenModel& model() const { return *m_model; }

    // Reads the path; on success opens its document window and closes this one. The read goes on
    // when the window closes meanwhile. Nothing while a read runs.
    void open();
    // Lists the server's log folder.
    void listFiles();
    // Open's state: a chosen connection and a path that isn't blank.
    bool canOpen() const;

    // "Shop (production) — 10.0.0.5,1433 · shop_app".
    static QString serverItemText(const SavedConnection& connection);
    // The "Modified" cell: abbreviated date and short time in the locale; empty without a date.
    static QString modifiedText(const std::optional<QDateTime>& modified, const QLocale& locale = QLocale());

    QComboBox* serverPicker() const { return m_server; }
    QPushButton* listButton() const { return m_list; }
    QTreeWidget* fileList() const { return m_files; }
    QLineEdit* pathField() const { return m_path; }
    QLabel* statusLabel() const;
    QProgressBar* busyIndicator() const { return m_busy; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* openButton() const { return m_open; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildServers();
    void rebuildFiles();
    void showPath();
    void showStatus();
    void updateControls();
    void restyle();
    void selectionChanged();
    void rowActivated(QTreeWidgetItem* item);
    void returnPressed();
    const ServerFileEntry* entry(const QString& path) const;

    std::shared_ptr<ServerFileOpenModel> m_model;
    ServerFileOpenActions m_actions;

    QLabel* m_intro = nullptr;
    QComboBox* m_server = nullptr;
    QPushButton* m_list = nullptr;
    QTreeWidget* m_files = nullptr;
    QLineEdit* m_path = nullptr;
    ElidedLabel* m_status = nullptr;
    QProgressBar* m_busy = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_open = nullptr;
    std::vector<QShortcut*> m_keys; // Return, Enter and Escape: idle only
};

} // namespace orvek
