#pragma once
// The text view of one editor pane: QScintilla with its own key bindings cleared but caret,
// selection, undo and clipboard, routing keys, Tab, Return, Escape, Ctrl-clicks, file drops and
// focus to its client (the pane's controller); whatever the controller does not take gets QScintilla's
// handling.

#include "OrvekUI/Editor/HeldInput.h"
#include "OrvekUI/Editor/Qsci.h"
#include "OrvekUI/Editor/ScintillaIdleGate.h"
#include "OrvekUI/Editor/WrapCatchUp.h"
#include "OrvekUI/Platform/ForeignClipboard.h"
#include "OrvekUI/Platform/ForeignClipboardRead.h"
#include <QByteArray>
#include <QMimeData>
#include <QPointer>

#include <memory>
#include <optional>

class QMenuBar;

namespace orvek {

class SQLTextViewClient;

class SQLTextView : public QsciScintilla {
    Q_OBJECT
public:
    explicit SQLTextView(QWidget* parent = nullptr);

    // The pane that answers the view's input, paint and layout; none (or gone): the view is plain
    // QScintilla with Tab inserting spaces. The view keeps a guard on the client's lifetime().
    void setClient(SQLTextViewClient* client);
    SQLTextViewClient* client() const { return m_clientAlive ? m_client : nullptr; }

    // Whether an enabled, visible action of the menu bar (or its submenus) carries the event's chord.
    static bool enabledMenuItem(const QKeyEvent& event, const QMenuBar* menuBar);
    // The local files among dropped URLs, in order.
    static QList<QUrl> droppedFileUrls(const QMimeData* data);
    // The UTF-16 offset under a point of the viewport.
    qsizetype offsetAt(QPoint viewportPoint) const;
    // The clipboard's text at the selection: the client takes a large one in, else QScintilla. A
    // clipboard another program owns is read off the window's thread first (foreignClipboard), and
    // what is typed or clicked meanwhile waits until the text is in (foreignPasteInput).
    void paste() override;
    // Where a paste finds a clipboard another program owns, and how long it waits for each of the
    // owner's answers; tests point it at a display of their own.
    void setForeignClipboard(ForeignClipboard road) { m_foreignClipboard = std::move(road); }
    // Whether a paste is still reading a clipboard another program owns.
    bool isReadingClipboard() const { return m_foreignRead != nullptr; }
    HeldInput& foreignPasteInput() { return *m_foreignPasteInput; }
    // The selection onto the clipboard from the client's text, or by QScintilla when it has none
    // to give (a rectangle, several selections); a cut then takes the selection out.
    void copy() override;
    void cut() override;

    // While its text is still loading the view takes no edits, whatever read-only state it was
    // given, which it has again once loading ends.
    void setLoading(bool on);
    bool isLoading() const { return m_loading; }
    void setReadOnly(bool on) override;
    // Read-only as its owner set it, whatever loading or a cover add.
    bool isReadOnlyAsSet() const { return m_readOnly; }
    // A view that shows the text in this one's place, or null. While there is one it covers the
    // viewport and has the focus, nothing of Scintilla's own is painted (painting lays out the
    // lines shown), the scroll bars are hidden and the text takes no edits.
    void setCover(QWidget* cover);
    QWidget* cover() const { return m_cover; }
    // Scintilla's layout work on the lines out of view, held while the view is hidden.
    const ScintillaIdleGate& idleGate() const { return *m_idleGate; }
    // Keys and clicks held back while an edit would copy the client's whole text (editsMustWait).
    HeldInput& heldInput() { return *m_heldInput; }
    // The long lines laid out ahead of Scintilla's re-wrap after a width change or wrap turned on.
    WrapCatchUp& wrapCatchUp() { return *m_wrapCatchUp; }
    const WrapCatchUp& wrapCatchUp() const { return *m_wrapCatchUp; }
    // Wrap turned on lays every line out anew: the long ones are laid out ahead (wrapCatchUp).
    void setWrapMode(WrapMode mode) override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // While a clipboard read off the window's thread is pasted by QScintilla, its text, not Qt's
    // clipboard's (which would read the other program's again, on this thread).
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QByteArray fromMimeData(const QMimeData* source, bool& rectangular) const override;

private:
    // The answer of a read of another program's clipboard: nothing pasted when it has no text.
    void pasteTaken(ForeignClipboardRead::Answer answer);
    bool foreignPasteUnderWay() const;
    void keepOnlyEditingKeys();
    bool isPasteKey(const QKeyEvent& event) const;
    // Whether the key is one of Scintilla's own for `command`.
    bool isCommandKey(const QKeyEvent& event, int command) const;
    bool jumpToTextEdge(const QKeyEvent& event);
    // A plain text dropped (or a selection of this view dragged) where it would hold the window as
    // one insertion, taken in by the client over several turns; false: QScintilla drops it.
    bool dropTextByStretches(QDropEvent& event);

    SQLTextViewClient* m_client = nullptr;
    QPointer<QObject> m_clientAlive;
    // Before the members made in the constructor: their making sends the view events.
    HeldInput* m_heldInput = nullptr;
    HeldInput* m_foreignPasteInput = nullptr;
    ScintillaIdleGate* m_idleGate = nullptr;
    WrapCatchUp* m_wrapCatchUp = nullptr;
    int m_wrapWidth = -1; // the viewport's width the lines were last wrapped to
    bool m_loading = false;
    bool m_readOnly = false;
    bool m_draggingFromHere = false; // QScintilla's drag of this view's selection is under way
    QPointer<QWidget> m_cover;
    Qt::ScrollBarPolicy m_verticalPolicy = Qt::ScrollBarAsNeeded;
    Qt::ScrollBarPolicy m_horizontalPolicy = Qt::ScrollBarAsNeeded;
    ForeignClipboard m_foreignClipboard;
    std::unique_ptr<ForeignClipboardRead> m_foreignRead;
    bool m_foreignPasteGoing = false; // the text read is going in by slices
    struct Served {
        QByteArray text; // UTF-8
        bool rectangular = false;
    };
    std::optional<Served> m_served;
};

} // namespace orvek
