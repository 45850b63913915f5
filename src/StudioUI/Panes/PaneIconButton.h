#pragma once
// A square icon button of a pane header: the glyph centred in 20 × 20 points, the whole square
// pressable, `help` as tooltip and accessible name.

#include <QToolButton>

#include <functional>

namespace orvek {

class PaneIconButton : public QToolButton {
    Q_OBJECT
public:
    PaneIconButton(const QString& systemImage, const QString& help, std::function<void()> action,
                   QWidget* parent = nullptr);

    const QString& systemImage() const { return m_image; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QString m_image;
};

} // namespace orvek
