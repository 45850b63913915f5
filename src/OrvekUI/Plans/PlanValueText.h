#pragma once
// A selectable value of the details column that wraps anywhere: plan values such as
// CONVERT_IMPLICIT(nvarchar(4000),[db].[dbo].[Table].[Column] as [t].[Column],0) run for hundreds of
// characters without a blank, and a label would widen the whole column for them and cut it.
// Its height follows its lines at the width it has.

#include <QTextEdit>

namespace orvek {

class PlanValueText : public QTextEdit {
    Q_OBJECT
public:
    explicit PlanValueText(const QString& text, QWidget* parent = nullptr);

    QString text() const { return toPlainText(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_lastHeight = -1;
};

} // namespace orvek
