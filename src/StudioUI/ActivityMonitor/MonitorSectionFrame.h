#pragma once
// One section of the activity monitor window: a disclosure row (title and the section's row count,
// shown open or closed) over the section's content, or in its place the missing permission or the
// section's failure. Open or closed is the window's view state (`expanded`), never the model's.

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace orvek {

class MonitorViewState;
class SymbolLabel;

class MonitorSectionFrame : public QWidget {
    Q_OBJECT
public:
    static QString permissionText() { return QStringLiteral("Needs VIEW SERVER STATE"); }
    static QString permissionHelp() {
        return QStringLiteral("Ask an administrator: GRANT VIEW SERVER STATE TO [your login]");
    }

    // Takes `content` into the frame.
    MonitorSectionFrame(QString key, const QString& title, QWidget* content, MonitorViewState& state,
                        QWidget* parent = nullptr);

    const QString& key() const { return m_key; }
    QWidget* content() const { return m_content; }
    QToolButton* disclosure() const { return m_disclosure; }
    QLabel* countLabel() const { return m_count; }
    SymbolLabel* permissionLabel() const { return m_permission; }
    SymbolLabel* failureLabel() const { return m_failure; }
    bool isOpen() const;

    // The count beside the title and what the body shows for the status; then open or closed as
    // the view state says.
    void present(qint64 count, const std::optional<ActivityMonitorModel::SectionStatus>& status);

protected:
    void changeEvent(QEvent* event) override;

private:
    void follow();
    void paintLabels();

    QString m_key;
    MonitorViewState& m_state;
    QToolButton* m_disclosure = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_content = nullptr;
    SymbolLabel* m_permission = nullptr;
    SymbolLabel* m_failure = nullptr;
    QWidget* m_permissionPad = nullptr;
    QWidget* m_failurePad = nullptr;
};

} // namespace orvek
