#pragma once
// The "Filters" tab of the trace properties sheet: the server-side filters, one filter column at a
// time. The left list names the eleven filter columns and marks those with a filter; the right
// side edits the selected one, a section per operator with its conditions, each removable, and an
// entry to add one; text columns also have the switch that drops events with an empty value.
//
// Return in an entry adds its value and is taken there: it never reaches the sheet's Run. What is
// typed and not yet added stays with its column and operator while the sheet is open.

#include "AppLogic/Trace/TracePropertiesModel.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <variant>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class TraceFiltersTab : public QWidget {
    Q_OBJECT
public:
    using Op = std::variant<TextOp, NumberOp>;

    // One operator's section of the editor on screen.
    struct Section {
        Op op;
        QString title;
        QString key; // where its entry's text is kept: the column's raw value, "-", the title
        QLineEdit* entry = nullptr;
        QPushButton* add = nullptr;
        QWidget* lines = nullptr;
        std::vector<QLabel*> values;       // the conditions' values, in stored order
        std::vector<QToolButton*> removes; // beside them
    };

    explicit TraceFiltersTab(TracePropertiesModel& model, QWidget* parent = nullptr);

    QListWidget* columnList() const { return m_columns; }
    FilterColumn selected() const { return m_selected; }
    const std::vector<Section>& sections() const { return m_sections; }
    QLabel* titleLabel() const { return m_title; }
    QCheckBox* excludeEmptyBox() const { return m_exclude; } // text columns only, else null
    QLabel* wildcardHint() const { return m_hint; }          // text columns only, else null
    // Whether the column's row carries the filter mark.
    bool isMarked(FilterColumn column) const;

    static QString sectionTitle(FilterColumn column, const Op& op);
    // Spaces and tabs off both ends; line breaks stay.
    static QString trimmedEntry(QStringView text);
    // A whole base-ten number in 64 bits: ASCII digits after at most one "+" or "-", nothing else.
    static std::optional<qint64> readNumber(QStringView text);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select(FilterColumn column);
    void buildEditor();
    void refresh();
    void refreshMarks();
    void refreshLines(Section& section, const std::optional<ColumnFilter>& filter);
    void add(const QString& key);
    Section* sectionWithKey(const QString& key);

    QPointer<TracePropertiesModel> m_model;
    FilterColumn m_selected = FilterColumn::applicationName;
    QHash<QString, QString> m_drafts;
    QListWidget* m_columns = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<QWidget> m_editor;
    QLabel* m_title = nullptr;
    QLabel* m_caption = nullptr;
    QCheckBox* m_exclude = nullptr;
    QLabel* m_hint = nullptr;
    std::vector<Section> m_sections;
};

} // namespace orvek
