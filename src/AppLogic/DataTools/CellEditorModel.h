#pragma once
// The large-value editor: one cell's text shown or edited as JSON, XML or plain text, with
// pretty-printing and a validity check on request. It judges the text and never writes it back;
// the grid takes `text` (or NULL) when the user keeps the change. Main thread only.

#include <QObject>
#include <QString>

#include <optional>

namespace orvek {

class CellEditorModel : public QObject {
    Q_OBJECT
public:
    enum class Kind { json, xml, text };

    CellEditorModel(QString title, QString text, bool isEditable, bool isXMLColumn, bool allowsNull,
                    QObject* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& original() const { return m_original; }
    const QString& text() const { return m_text; }
    void setText(QString text);
    bool isEditable() const { return m_isEditable; }
    bool isXMLColumn() const { return m_isXMLColumn; }
    bool allowsNull() const { return m_allowsNull; }
    const std::optional<QString>& problem() const { return m_problem; }
    bool isValid() const { return m_isValid; }

    // xml for an xml column, else what the text looks like.
    Kind kind() const;
    static Kind kind(QStringView text);
    bool isChanged() const { return m_text != m_original; }
    // Computed on every read: editable, changed, and well-formed when the column is xml.
    bool canSave() const;
    bool validate();
    // Pretty-prints JSON or XML, then validates.
    bool format();
    // A LOB or xml type, text over 120 user-perceived characters, a line feed, or JSON or XML.
    static bool prefersDialog(QStringView text, std::optional<QStringView> type);

Q_SIGNALS:
    void textChanged();
    void problemChanged();
    void isValidChanged();

private:
    const QString m_title;
    const QString m_original;
    QString m_text;
    const bool m_isEditable;
    const bool m_isXMLColumn;
    const bool m_allowsNull;
    std::optional<QString> m_problem;
    bool m_isValid = false;
};

} // namespace orvek
