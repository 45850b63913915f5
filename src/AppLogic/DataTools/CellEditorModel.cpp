/*
 * Holds a cell's original and current text and judges the current one by its kind. validate()
 * stores its verdict in m_problem and m_isValid, and format() rewrites the text before validating
 * it. setText() leaves the verdict alone, so after an edit it describes the earlier text until
 * validate() runs again. canSave() does not read the verdict but checks the text itself.
 */
#include "AppLogic/DataTools/CellEditorModel.h"

#include "AppLogic/Results/ResultCopy.h"
#include "SQLKit/DataEdit/DateParts.h"
#include "SQLKit/Markup/MarkupFormat.h"
#include "TextKit/Unicode.h"

namespace orvek {

using namespace Qt::Literals::StringLiterals;

// m_original copies the text before m_text moves it. Members are initialised in the order they are
// declared, so m_original must stay declared ahead of m_text.
CellEditorModel::CellEditorModel(QString title, QString text, bool isEditable, bool isXMLColumn,
                                 bool allowsNull, QObject* parent)
    : QObject(parent)
    , m_title(std::move(title))
    , m_original(text)
    , m_text(std::move(text))
    , m_isEditable(isEditable)
    , m_isXMLColumn(isXMLColumn)
    , m_allowsNull(isEditable && allowsNull) {}

void CellEditorModel::setText(QString text) {
    if (m_text == text) return;
    m_text = std::move(text);
    Q_EMIT textChanged();
}

// Only the first character after white space decides: "  [1" counts as json although it is
// incomplete, and an empty text is plain text.
CellEditorModel::Kind CellEditorModel::kind(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.startsWith(u'{') || trimmed.startsWith(u'[')) return Kind::json;
    if (trimmed.startsWith(u'<')) return Kind::xml;
    return Kind::text;
}

CellEditorModel::Kind CellEditorModel::kind() const {
    return m_isXMLColumn ? Kind::xml : kind(m_text);
}

bool CellEditorModel::canSave() const {
    if (!m_isEditable || m_text == m_original) return false;
    // Malformed JSON, or XML in a column of another type, does not stop a save; only an xml column
    // insists on well-formed text.
    if (m_isXMLColumn && XMLCheck::problem(m_text)) return false;
    return true;
}

bool CellEditorModel::validate() {
    std::optional<QString> problem;
    switch (kind()) {
    case Kind::json:
        if (const auto issue = MarkupFormat::validateJSON(m_text)) {
            const QString described = issue->description();
            problem = u"Not valid JSON: "_s + (described.isEmpty() ? issue->message : described);
        }
        break;
    case Kind::xml:
        if (const auto message = XMLCheck::problem(m_text)) problem = u"Not well-formed XML: "_s + *message;
        break;
    case Kind::text:
        break;
    }
    if (m_problem != problem) {
        m_problem = std::move(problem);
        Q_EMIT problemChanged();
    }
    const bool valid = !m_problem;
    // m_isValid starts out false, so the first check that succeeds signals here even though
    // m_problem stayed empty.
    if (m_isValid != valid) {
        m_isValid = valid;
        Q_EMIT isValidChanged();
    }
    return m_isValid;
}

bool CellEditorModel::format() {
    setText(ResultCopy::pretty(m_text));
    return validate();
}

bool CellEditorModel::prefersDialog(QStringView text, std::optional<QStringView> type) {
    if (type) {
        // Lower case and no spaces, so "NVARCHAR (MAX)" becomes "nvarchar(max)" and matches the
        // suffix.
        const QString name = type->toString().toLower().remove(u' ');
        if (name.startsWith(u"xml") || name.endsWith(u"(max)") || name == u"text" || name == u"ntext")
            return true;
    }
    if (Unicode::graphemeCount(text) > 120) return true;
    if (text.contains(u'\n')) return true;
    return kind(text) != Kind::text;
}

} // namespace orvek
