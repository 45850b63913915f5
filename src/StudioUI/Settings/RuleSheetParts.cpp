/*
 * Supplies the common pieces of the rule sheets: fonts, a severity picker, text fields, and the
 * result area with its Save and Cancel buttons. A sheet calls column() first and then passes that
 * layout to addSample() and addResults(), which append to it, so the order of the calls is the
 * order on screen. addResults() creates a fixed set of labels, and ResultArea::show() later fills
 * or hides them without creating more. The widgets get the sheet or the given parent as owner; the
 * returned pointers are for access only.
 */
#include "StudioUI/Settings/RuleSheetParts.h"

#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek::RuleSheetParts {

// Takes the family from the system's fixed-width font but the size from the given widget, so code
// matches the text around it.
QFont monospaced(const QWidget* like, double scale) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(like->font().pointSizeF() * scale);
    return font;
}

// Sets the weight either way: with bold false, a bold widget font comes back as normal.
QFont scaled(const QWidget* like, double scale, bool bold) {
    QFont font = like->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    return font;
}

QString severityTitle(AnalysisSeverity severity) {
    QString text = jsonText(severity);
    // The check keeps text[0] within range for an empty name.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QComboBox* severityPicker(AnalysisSeverity current, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    for (AnalysisSeverity s : allAnalysisSeverities)
        picker->addItem(severityTitle(s), int(s));
    // Selects by the severity's numeric value, so the enum must count from 0 in the order of
    // allAnalysisSeverities. Each item carries the same number as its data.
    picker->setCurrentIndex(int(current));
    return picker;
}

// Plain text keeps markup characters in a finding from being read as formatting.
QLabel* resultLine(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPlainTextEdit* framedEditor(int height, QWidget* parent) {
    auto* editor = new QPlainTextEdit(parent);
    editor->setFont(monospaced(parent));
    editor->setFixedHeight(height);
    // Tab moves on to the next field and can't be typed as a character here.
    editor->setTabChangesFocus(true);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setFrameShape(QFrame::NoFrame);
    // A 1-pixel line in the quiet text colour at 30 % opacity, whatever the theme.
    QColor line = parent->palette().color(QPalette::PlaceholderText);
    line.setAlphaF(0.3);
    // The colour has to be written with its alpha; the shorter form of name() would drop it and
    // draw the line at full strength.
    editor->setStyleSheet(u"QPlainTextEdit { border: 1px solid %1; }"_s.arg(line.name(QColor::HexArgb)));
    return editor;
}

// A field as tall as its text, from one line up to maxLines, which must be at least 1 for the
// clamp to be valid.
QPlainTextEdit* growingField(int maxLines, QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setTabChangesFocus(true);
    auto fit = [field, maxLines] {
        // The plain text layout measures its document in lines.
        const int lines = int(field->document()->size().height());
        // With maxLines 4, an empty field gets one line, two lines of text get two, and six lines
        // get four plus a scroll bar when needed.
        const int shown = std::clamp(lines, 1, maxLines);
        const QMargins margins = field->contentsMargins();
        const int chrome =
            int(field->document()->documentMargin() * 2) + margins.top() + margins.bottom() + 2;
        field->setFixedHeight(shown * field->fontMetrics().lineSpacing() + chrome);
        field->setVerticalScrollBarPolicy(lines > maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    };
    // The field is the context object, so the connection ends with it and the captured pointer
    // can't be used afterwards.
    QObject::connect(field->document(), &QTextDocument::contentsChanged, field, fit);
    // Sets the first height, as no change of contents has been signalled yet.
    fit();
    return field;
}

// Fixes only the width; the height stays free, so the sheet can follow its wrapped texts and
// growing fields.
QVBoxLayout* column(QDialog* sheet, const QString& title, int width) {
    sheet->setWindowTitle(title);
    sheet->setFixedWidth(width);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(sheetMargin, sheetMargin, sheetMargin, sheetMargin);
    column->setSpacing(10);
    return column;
}

QLabel* hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(scaled(parent, 0.85));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QPlainTextEdit* addSample(QVBoxLayout* column, int height, const QString& text, QWidget* sheet) {
    auto* title = new QLabel(u"Test"_s, sheet);
    title->setFont(scaled(sheet, 1.0, true));
    column->addWidget(title);
    QPlainTextEdit* sample = framedEditor(height, sheet);
    sample->setAccessibleName(u"Sample script"_s);
    sample->setPlainText(text);
    column->addWidget(sample);
    return sample;
}

// The number of labels made here is the upper limit of what show() can list.
ResultArea addResults(QVBoxLayout* column, const QString& countName, int lines, QDialog* sheet) {
    ResultArea out;
    out.problem = new QLabel(sheet);
    out.problem->setObjectName(u"ruleProblem"_s);
    out.problem->setTextFormat(Qt::PlainText);
    out.problem->setWordWrap(true);
    out.problem->setFont(scaled(sheet, 0.95));
    QPalette red = out.problem->palette();
    red.setColor(QPalette::WindowText, problemRed);
    out.problem->setPalette(red);
    column->addWidget(out.problem);
    out.count = new QLabel(sheet);
    out.count->setObjectName(countName);
    out.count->setFont(scaled(sheet, 0.95, true));
    column->addWidget(out.count);
    const QFont lineFont = monospaced(sheet, 0.85);
    for (int i = 0; i < lines; ++i) {
        QLabel* line = resultLine(sheet, lineFont);
        out.lines.push_back(line);
        column->addWidget(line);
    }
    // Takes up the spare height, so the buttons stay at the bottom however many lines are hidden.
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    out.cancel = new QPushButton(u"Cancel"_s, sheet);
    out.save = new QPushButton(u"Save"_s, sheet);
    out.save->setDefault(true);
    out.save->setAutoDefault(true);
    // A button with autoDefault becomes the default one when it gets the focus. Without it, Save
    // remains the default while Cancel has the focus.
    out.cancel->setAutoDefault(false);
    buttons->addWidget(out.cancel);
    buttons->addWidget(out.save);
    column->addLayout(buttons);
    // Only Cancel is connected here; Save is left to the caller.
    QObject::connect(out.cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    return out;
}

// A problem replaces the results: it hides the count and all lines and disables Save. Otherwise,
// with eight labels and three texts, the first three are written and five hidden; texts beyond the
// last label are left out. The write callback decides how a line looks and runs only for lines
// that are shown.
void ResultArea::show(const std::optional<QString>& problem, const QString& countText,
                      const QStringList& texts,
                      const std::function<void(QLabel* line, QString text)>& write) const {
    // The parameter hides the member of the same name, hence this->.
    this->problem->setText(problem.value_or(QString()));
    this->problem->setVisible(problem.has_value());
    count->setVisible(!problem);
    count->setText(countText);
    for (size_t i = 0; i < lines.size(); ++i) {
        QLabel* line = lines[i];
        const bool shown = !problem && qsizetype(i) < texts.size();
        line->setVisible(shown);
        if (shown) write(line, texts[qsizetype(i)]);
    }
    save->setEnabled(!problem);
}

// Breaks the text into at most the given number of lines. With 2, the first line is taken as the
// layout breaks it and everything after it is shortened with an ellipsis to fit the second. Font
// and width must be those of the label, or the breaks won't match what it draws.
QString fitted(const QString& text, const QFont& font, int width, int lines) {
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width decides where this line ends, so it has to be set before the line's length is
        // read or the next line is created.
        line.setLineWidth(width);
        if (i == lines - 1) {
            // The last line takes the rest, cut where it no longer fits.
            out += metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out += text.mid(line.textStart(), line.textLength());
        // Adds a break only when text remains, so short text gets no empty line at its end.
        if (line.textStart() + line.textLength() < text.size()) out += u'\n';
    }
    layout.endLayout();
    return out;
}

} // namespace orvek::RuleSheetParts
