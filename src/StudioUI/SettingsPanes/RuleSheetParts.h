#pragma once
// The pieces the two custom rule sheets share: their type sizes, the framed text editors, the
// severity picker and the colours of problems and notes (always said in words as well).

#include "SQLKit/Analysis/AnalysisSeverity.h"

#include <QColor>
#include <QFont>
#include <QString>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace orvek::RuleSheetParts {

inline const QColor problemRed(0xd7, 0x26, 0x1e);
inline const QColor noteOrange(0xc9, 0x6a, 0x00);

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
// `text` cut to fit `lines` lines of `width` pixels, the cut marked with an ellipsis.
QString fitted(const QString& text, const QFont& font, int width, int lines);

} // namespace orvek::RuleSheetParts
