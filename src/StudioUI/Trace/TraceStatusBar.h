#pragma once
// The line along the bottom of a trace window: the model's status texts side by side, warnings in
// orange, and the server trace files' location with "Copy Trace File Path". Only the file item gives
// way when room runs short (cut in the middle); the others always show their whole text.

#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;

namespace orvek {

class TraceViewModel;

class TraceStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TraceStatusBar(TraceViewModel& model, QWidget* parent = nullptr);
    ~TraceStatusBar() override;

    // Whether an item reads as a warning: a loss, a drop or a stop with a failure.
    static bool isWarning(const QString& item);
    // The colour an item is drawn in: orange for a warning, else the secondary text colour.
    static QColor itemColour(const QString& item, const QPalette& palette);

    // Shows these items; the model's own at every change of its status. The file item is the one
    // naming `location` after "Trace files: ".
    void showItems(const QStringList& texts, const std::optional<QString>& location);

    // Parts, for the window and tests: one label per item, in order.
    QList<QLabel*> items() const { return m_items; }
    const QStringList& itemTexts() const { return m_texts; }
    // The item naming the server trace files; none until the session reports where they are.
    QLabel* fileItem() const;
    // The text the file item draws, cut in the middle to its room.
    QString fileItemShown() const;
    // The item menu while it is open.
    QMenu* contextMenu() const { return m_menu; }

private:
    class FileItem;

    void refresh();
    void openMenu(QWidget* item, const QPoint& at);

    QPointer<TraceViewModel> m_model;
    QList<QLabel*> m_items;
    QStringList m_texts;
    std::optional<QString> m_location;
    int m_fileIndex = -1;
    QPointer<QMenu> m_menu;
};

} // namespace orvek
