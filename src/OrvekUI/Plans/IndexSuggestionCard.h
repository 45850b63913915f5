#pragma once
// One index suggestion: its name, kind, table and confidence, its reasons with step links, its
// costs, and the actions on its script; "Show Existing Indexes" pops up the table's indexes as the
// catalog has them.

#include "SQLKit/Advisor/ExistingIndex.h"
#include "SQLKit/Advisor/IndexSuggestion.h"
#include "SQLKit/Plans/PlanSteps.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace orvek {

class IndexSuggestionCard : public QFrame {
    Q_OBJECT
public:
    IndexSuggestionCard(IndexSuggestion suggestion, std::optional<PlanSteps> steps, qint64 document,
                        qint64 statement, std::optional<std::vector<ExistingIndex>> existing,
                        std::function<void(const QString&)> onOpenScript,
                        std::function<void(const QString&)> onLink, QWidget* parent = nullptr);

    const IndexSuggestion& suggestion() const { return m_suggestion; }
    void setExisting(std::optional<std::vector<ExistingIndex>> existing) { m_existing = std::move(existing); }
    QList<QLabel*> reasonLabels() const { return m_reasons; }
    QLabel* confidenceLabel() const { return m_confidence; }
    QPushButton* openScriptButton() const { return m_openScript; }
    QPushButton* copyScriptButton() const { return m_copyScript; }
    QPushButton* existingButton() const { return m_showExisting; }
    // The popup of the table's indexes; none while closed.
    QWidget* existingPopup() const { return m_popup; }
    void toggleExisting();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    IndexSuggestion m_suggestion;
    std::optional<std::vector<ExistingIndex>> m_existing;
    QList<QLabel*> m_reasons;
    QLabel* m_confidence = nullptr;
    QPushButton* m_openScript = nullptr;
    QPushButton* m_copyScript = nullptr;
    QPushButton* m_showExisting = nullptr;
    QPointer<QWidget> m_popup;
};

} // namespace orvek
