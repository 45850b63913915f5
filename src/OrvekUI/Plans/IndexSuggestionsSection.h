#pragma once
// The index suggestions of one statement: a foldable group with the count, the catalog check and
// one card per suggestion, then SQL Server's own missing-index hints. Untouched, it is open when
// there is room and a suggestion; the user's choice wins from then on. When first shown it asks the
// pane to read the plan's catalog.

#include "SQLKit/Advisor/PlanIndexAdvice.h"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class IndexSuggestionCard;
class PlanView;

class IndexSuggestionsSection : public QWidget {
    Q_OBJECT
public:
    IndexSuggestionsSection(PlanView& pane, qint64 document, qint64 statement, bool roomy,
                            QWidget* parent = nullptr);

    // Reads the advice again; cards are rebuilt only when the suggestions or the catalog changed.
    void refresh();
    void setRoomy(bool roomy);
    bool isOpen() const;
    // The user's choice, as a click on the header makes it.
    void setOpen(bool open);
    std::optional<bool> userChoice() const { return m_expanded; }

    QToolButton* header() const { return m_header; }
    QLabel* checkLabel() const { return m_check; }
    QProgressBar* progress() const { return m_progress; }
    QWidget* content() const { return m_content; }
    const std::vector<IndexSuggestionCard*>& cards() const { return m_cards; }
    QToolButton* hintsButton() const { return m_hintsButton; }
    QWidget* hints() const { return m_hints; }
    QList<QLabel*> hintLabels() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateOpen();
    void buildHints();

    PlanView& m_pane;
    const qint64 m_document;
    const qint64 m_statement;
    bool m_roomy = false;
    std::optional<bool> m_expanded;
    std::vector<IndexSuggestion> m_suggestions;
    std::optional<IndexCatalogSnapshot> m_catalog;
    bool m_built = false;
    QToolButton* m_chevron = nullptr;
    QToolButton* m_header = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_check = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    std::vector<IndexSuggestionCard*> m_cards;
    QToolButton* m_hintsButton = nullptr;
    QWidget* m_hints = nullptr;
};

} // namespace orvek
