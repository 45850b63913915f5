#include "StudioUI/SettingsPanes/RuleSheetParts.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek::RuleSheetParts {

QFont monospaced(const QWidget* like, double scale) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(like->font().pointSizeF() * scale);
    return font;
}

QFont scaled(const QWidget* like, double scale, bool bold) {
    QFont font = like->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    return font;
}

QString severityTitle(AnalysisSeverity severity) {
    QString text = jsonText(severity);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QComboBox* severityPicker(AnalysisSeverity current, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    for (AnalysisSeverity s : allAnalysisSeverities)
        picker->addItem(severityTitle(s), int(s));
    picker->setCurrentIndex(int(current));
    return picker;
}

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
    editor->setTabChangesFocus(true);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setFrameShape(QFrame::NoFrame);
    // A 1-pixel line in the quiet text colour at 30 % opacity, whatever the theme.
    QColor line = parent->palette().color(QPalette::PlaceholderText);
    line.setAlphaF(0.3);
    editor->setStyleSheet(u"QPlainTextEdit { border: 1px solid %1; }"_s.arg(line.name(QColor::HexArgb)));
    return editor;
}

QPlainTextEdit* growingField(int maxLines, QWidget* parent) {
    auto* field = new QPlainTextEdit(parent);
    field->setTabChangesFocus(true);
    auto fit = [field, maxLines] {
        // The plain text layout measures its document in lines.
        const int lines = int(field->document()->size().height());
        const int shown = std::clamp(lines, 1, maxLines);
        const QMargins margins = field->contentsMargins();
        const int chrome =
            int(field->document()->documentMargin() * 2) + margins.top() + margins.bottom() + 2;
        field->setFixedHeight(shown * field->fontMetrics().lineSpacing() + chrome);
        field->setVerticalScrollBarPolicy(lines > maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    };
    QObject::connect(field->document(), &QTextDocument::contentsChanged, field, fit);
    fit();
    return field;
}

QString fitted(const QString& text, const QFont& font, int width, int lines) {
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QString out;
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (i == lines - 1) {
            // The last line takes the rest, cut where it no longer fits.
            out += metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out += text.mid(line.textStart(), line.textLength());
        if (line.textStart() + line.textLength() < text.size()) out += u'\n';
    }
    layout.endLayout();
    return out;
}

} // namespace orvek::RuleSheetParts
