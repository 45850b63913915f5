#pragma once
// The small sheet that sends the selected tab's caret to a typed line. It knows no editor: it is
// given the line count, the current line and what to call with the chosen line.

#include <QDialog>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;

namespace orvek {

class GoToLineSheet : public QDialog {
    Q_OBJECT
public:
    GoToLineSheet(qint64 lineCount, qint64 current, std::function<void(qint64 line)> onGo,
                  QWidget* parent = nullptr);

    // The line "Go" goes to: space separators and tabs trimmed (line breaks are not), one optional
    // sign, ASCII digits within 64 bits, clamped into 1…lineCount; none for anything else.
    static std::optional<qint64> target(const QString& text, qint64 lineCount);
    std::optional<qint64> target() const;

    QLineEdit* field() const { return m_field; }
    QPushButton* goButton() const { return m_go; }
    QPushButton* cancelButton() const { return m_cancel; }

    void go();

private:
    qint64 m_lineCount = 1;
    std::function<void(qint64)> m_onGo;
    QLineEdit* m_field = nullptr;
    QPushButton* m_go = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace orvek
