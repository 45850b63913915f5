#pragma once
// The panel a tool shows when there is nothing to list: a large faint symbol over a centred text,
// filling all the room it is given.

#include <QWidget>

namespace orvek {

class ToolLabel;

class ToolEmptyState : public QWidget {
    Q_OBJECT
public:
    ToolEmptyState(const QString& text, const QString& systemImage, QWidget* parent = nullptr);

    QString text() const;
    ToolLabel* textLabel() const { return m_text; }
    const QString& systemImage() const { return m_symbol; }
    void setText(const QString& text);
    void setSystemImage(const QString& symbol);

private:
    class Symbol;
    QString m_symbol;
    Symbol* m_image = nullptr;
    ToolLabel* m_text = nullptr;
};

} // namespace orvek
