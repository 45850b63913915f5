#pragma once
// A label with one of the bundled symbols (a lock, a key, a pin) before its text, drawn in the
// label's text colour of the moment. Emoji are no option for such marks: the fonts a Linux desktop
// installs by default have no such characters and draw empty boxes.

#include <QLabel>
#include <QString>

namespace orvek {

class SymbolLabel : public QLabel {
    Q_OBJECT
public:
    SymbolLabel(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    // An empty name shows the text alone.
    void setSymbol(const QString& symbol);
    // The symbol's side, in device-independent pixels: the height of the label's capitals and more.
    int symbolSize() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void makeRoom();

    QString m_symbol;
};

} // namespace orvek
