#pragma once
// The "External Linters" section of the Code Analysis pane: for sqlfluff and TSQLLint, the switch
// that lets Analyze Script and Analyze Folder run the linter, with the executable's path, when the
// linter is found on this computer; else its install command, selectable, with a button that
// copies it. The search runs each time the section is shown and on "Look Again"; a linter that
// is no longer found keeps its stored switch. Switching saves at once through
// AnalysisSettingsAccess; the switches then show what the file holds. Main thread only.

#include "AppLogic/ExternalLinters/ExternalLinters.h"
#include "StudioUI/Settings/AnalysisSettingsAccess.h"

#include <QMap>
#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class ExternalLintersSection : public QWidget {
    Q_OBJECT
public:
    // The linters are looked for where `access` says, read anew at each search.
    explicit ExternalLintersSection(AnalysisSettingsAccess access, QWidget* parent = nullptr);

    // Searches again; the rows follow.
    void locate();
    // Reads the switches back from the file.
    void refresh();

    const QMap<ExternalLinterKind, QString>& found() const { return m_found; }
    // The switch of a found linter, the install command and its copy button of a missing one.
    QCheckBox* toggle(ExternalLinterKind kind) const;
    QLabel* pathLabel(ExternalLinterKind kind) const;
    QLabel* installLabel(ExternalLinterKind kind) const;
    QToolButton* copyButton(ExternalLinterKind kind) const;
    QPushButton* lookAgainButton() const { return m_lookAgain; }

Q_SIGNALS:
    // After every save of a switch, failed or not.
    void settingsSaved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    struct Row {
        QWidget* holder = nullptr;
        QWidget* content = nullptr;
        QCheckBox* toggle = nullptr;
        QLabel* path = nullptr;
        QLabel* install = nullptr;
        QToolButton* copy = nullptr;
    };
    void rebuild(ExternalLinterKind kind);
    void switchLinter(ExternalLinterKind kind, bool on);

    AnalysisSettingsAccess m_access;
    QMap<ExternalLinterKind, QString> m_found;
    QMap<ExternalLinterKind, Row> m_rows;
    QPushButton* m_lookAgain = nullptr;
};

} // namespace orvek
