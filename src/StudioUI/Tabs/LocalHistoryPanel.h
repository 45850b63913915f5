#pragma once
// The Local History sheet of a query tab: the versions the local history keeps of the tab (and of
// its file), newest first and selected, each compared side by side with the tab's current text. The
// selected version can be put back as one edit (Undo in the editor brings the current text back),
// copied, or opened in a new tab. The list is read once, when the sheet opens. Window-modal;
// Escape closes it like Close. The versions and their texts come from the history queue, which may
// be busy recording a long text: the sheet opens at once and fills in when they are read, and the
// buttons are offered once the selected version's text is read. A version whose stored text can't
// be read (damaged or gone) says so in place of the comparison and offers nothing to act on.

#include "AppLogic/LocalHistory/LocalHistoryStore.h"

#include <QDialog>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace orvek {

class CompareEditorsController;
class EditorTabModel;
class WindowStores;

class LocalHistoryPanel : public QDialog {
    Q_OBJECT
public:
    LocalHistoryPanel(WindowStores& model, EditorTabModel& tab, QWidget* parent = nullptr);
    ~LocalHistoryPanel() override;

    static constexpr char16_t unreadableText[] =
        u"This version can\u2019t be read: its stored text is damaged or missing. It can\u2019t be "
        u"compared, copied, opened or reverted to.";
    static constexpr char16_t emptyText[] =
        u"No earlier versions yet. Versions are kept when you save, before each run, on a reload from "
        u"disk, and every 5 minutes while you edit.";

    // A version's two lines: its date, then its reason and how many lines it changed.
    static QString dateLine(const QDateTime& date);
    static QString detailLine(const LocalHistoryVersion& version);

    const std::vector<LocalHistoryVersion>& versions() const { return m_versions; }
    std::optional<QUuid> selected() const;
    void select(const QUuid& id);
    QListWidget* list() const { return m_list; }
    QLabel* emptyLabel() const { return m_empty; }
    QLabel* leftCaption() const { return m_leftCaption; }
    // Shown in place of the comparison while the selected version can't be read.
    QLabel* unreadableLabel() const { return m_unreadable; }
    QPushButton* revertButton() const { return m_revert; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* openButton() const { return m_openTab; }
    QPushButton* closeButton() const { return m_close; }
    CompareEditorsController& editors() const { return *m_editors; }
    // The versions are still being read; the comparison of the selection is still being made.
    bool isLoading() const { return m_loading; }
    bool isComparing() const { return m_comparing > 0; }

private:
    std::optional<LocalHistoryVersion> version() const;
    QCoro::Task<> load();
    void showVersions();
    void showComparison();
    QCoro::Task<> compare(quint64 generation);
    void revert();
    void copy();
    static QCoro::Task<> copyText(LocalHistoryRead<std::optional<QString>> read);
    void openAsTab();

    QPointer<WindowStores> m_model;
    QPointer<EditorTabModel> m_tab;
    std::vector<LocalHistoryVersion> m_versions;
    bool m_loading = true;
    int m_comparing = 0;
    quint64 m_generation = 0;
    std::unique_ptr<CompareEditorsController> m_editors;
    QStackedWidget* m_listArea = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QLabel* m_leftCaption = nullptr;
    QStackedWidget* m_compareArea = nullptr;
    QLabel* m_unreadable = nullptr;
    QPushButton* m_revert = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_openTab = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace orvek
