#pragma once
// The pieces the two custom rule sheets share: their type sizes, the framed text editors, the
// severity picker, the sample and results under the fields, and the colours of problems and notes
// (always said in words as well).

#include "SQLKit/Analysis/AnalysisSeverity.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QDialog;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace orvek::RuleSheetParts {

inline const QColor problemRed(0xd7, 0x26, 0x1e);
inline const QColor noteOrange(0xc9, 0x6a, 0x00);
// Around a sheet's column of parts.
constexpr int sheetMargin = 16;

QFont monospaced(const QWidget* like, double scale = 1.0);
QFont scaled(const QWidget* like, double scale, bool bold = false);

// "Off", "Info", "Warning", "Error": a severity's text with a capital initial.
QString severityTitle(AnalysisSeverity severity);
QComboBox* severityPicker(AnalysisSeverity current, QWidget* parent);
// Text the way a result line shows it: one colour, plain text.
QLabel* resultLine(QWidget* parent, const QFont& font);
// A monospaced editor with a thin quiet frame, `height` pixels high; Tab moves the focus on.
QPlainTextEdit* framedEditor(int height, QWidget* parent);
// An editor that starts one line high and grows with its text up to `maxLines`.
QPlainTextEdit* growingField(int maxLines, QWidget* parent);
// Titles the sheet, fixes its width and gives it the column its parts stand in.
QVBoxLayout* column(QDialog* sheet, const QString& title, int width);
// How wide a line of the sheet's column may be.
constexpr int lineWidth(int sheetWidth) {
    return sheetWidth - 2 * sheetMargin;
}

// A small wrapped line in the quiet text colour, under the fields.
QLabel* hint(const QString& text, QWidget* parent);

// Adds the "Test" title and the sample editor, `height` pixels high, holding `text`.
QPlainTextEdit* addSample(QVBoxLayout* column, int height, const QString& text, QWidget* sheet);

// What a sheet shows under its sample: why the rule can't be saved (in red), a count, the first
// result lines, then Cancel (which rejects the sheet) and Save, the default button.
struct ResultArea {
    QLabel* problem = nullptr;
    QLabel* count = nullptr;
    std::vector<QLabel*> lines;
    QPushButton* cancel = nullptr;
    QPushButton* save = nullptr;

    // Shows the problem, or else the count and the first of `texts`, each written into its line
    // by `write`; Save is enabled only without a problem.
    void show(const std::optional<QString>& problem, const QString& countText, const QStringList& texts,
              const std::function<void(QLabel* line, QString text)>& write) const;
};
// `countName` names the count label for tests; `lines` result lines are made, all hidden until set.
ResultArea addResults(QVBoxLayout* column, const QString& countName, int lines, QDialog* sheet);

// `text` cut to fit `lines` lines of `width` pixels, the cut marked with an ellipsis.
QString fitted(const QString& text, const QFont& font, int width, int lines);

} // namespace orvek::RuleSheetParts
