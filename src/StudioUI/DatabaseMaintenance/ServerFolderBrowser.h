#pragma once
// A window-modal chooser of a file on the server's disk: one folder at a time, a typed folder, up one
// level, double-click to open a folder or take a file. It reaches the server only through the
// listing function it is given, and shows the listing of the folder in its field alone: an answer
// for a folder the user has already left is dropped.

#include "AppLogic/DatabaseMaintenance/ServerDefaults.h"
#include "AppLogic/Tools/ToolError.h"

#include <QDialog>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace orvek {

class ServerFolderBrowser : public QDialog {
    Q_OBJECT
public:
    using Listing = std::expected<std::vector<ServerFolderEntry>, ToolError>;
    using List = std::function<QCoro::Task<Listing>(QString folder)>;

    ServerFolderBrowser(QString start, List list, std::function<void(const QString&)> onPick,
                        QWidget* parent = nullptr);

    // The folder above a path: trailing separators dropped, then the text before the last one; "/"
    // for a top folder, and a path without separators ("C:") unchanged.
    static QString parent(QString path);

    const QString& folder() const { return m_start; }
    void setFolder(QString folder);
    const std::vector<ServerFolderEntry>& entries() const { return m_entries; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& selected() const { return m_selected; }
    // A file hands its full path back and closes; a folder is listed.
    void openEntry(const ServerFolderEntry& entry);
    void choose();
    void up();

    // Parts, for tests.
    QToolButton* upButton() const { return m_up; }
    QLineEdit* folderField() const { return m_field; }
    QLabel* errorLabel() const { return m_errorLabel; }
    QListWidget* list() const { return m_list; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void reload();
    void fillList();
    void updateChoose();
    void restyle();

    QString m_start;
    List m_listing;
    std::function<void(const QString&)> m_onPick;
    std::vector<ServerFolderEntry> m_entries;
    std::optional<QString> m_error;
    std::optional<QString> m_selected;
    quint64 m_generation = 0;
    bool m_listed = false;
    bool m_picked = false;

    QToolButton* m_up = nullptr;
    QLineEdit* m_field = nullptr;
    QLabel* m_errorLabel = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_choose = nullptr;
};

} // namespace orvek
