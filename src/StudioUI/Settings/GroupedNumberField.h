#pragma once
// A whole-number field written with "," between groups of three digits in every locale. It commits
// on Return or when it loses focus (never per keystroke) and takes a wide range: the readers of a
// setting clamp, so the field does not.

#include <QSpinBox>

namespace orvek {

class GroupedNumberField : public QSpinBox {
    Q_OBJECT
public:
    explicit GroupedNumberField(QWidget* parent = nullptr);

    static QString grouped(qint64 value);

Q_SIGNALS:
    // After the value was committed by Return.
    void returnPressed();

protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace orvek
