#include "OrvekUI/Editor/SQLTextView.h"

#include "OrvekUI/Editor/EditorDocument.h"
#include "OrvekUI/Editor/EditorKeyChord.h"
#include "OrvekUI/Editor/FrameRingStyle.h"
#include "OrvekUI/Editor/SQLTextViewClient.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/ScrollBarStyle.h"
#include "OrvekUI/Editor/StrayByteMarks.h"
#include "OrvekUI/Editor/Utf16Positions.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Brackets an input event so that the change it makes runs the text-change step once, here.
class InputScope {
public:
    explicit InputScope(SQLTextViewClient* c)
        : m_client(c)
        , m_alive(c ? c->lifetime() : nullptr)
        , m_document(c ? c->beginInput() : nullptr) {}
    // Caret moves are reported at once, not on Scintilla's next idle pass.
    ~InputScope() {
        if (m_document) m_document->endInput();
        if (m_alive) m_client->selectionDidChange();
    }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

private:
    SQLTextViewClient* m_client;
    QPointer<QObject> m_alive;
    std::shared_ptr<EditorDocument> m_document;
};

bool searchMenu(const QList<QAction*>& actions, const QKeySequence& sequence) {
    for (QAction* action : actions) {
        if (QMenu* sub = action->menu()) {
            if (searchMenu(sub->actions(), sequence)) return true;
        }
        if (!action->isEnabled() || !action->isVisible()) continue;
        for (const QKeySequence& s : action->shortcuts())
            if (s.matches(sequence) == QKeySequence::ExactMatch) return true;
    }
    return false;
}

// QScintilla's accessible view counts the characters from the start of the text to the caret on
// every caret or content update, which makes each keystroke near the end of a large script a pass
// over all of it. While no assistive technology listens, the view gets Qt's plain one instead; when
// one starts listening, the plain ones are dropped and QScintilla's full one is made on demand.
QAccessibleInterface* quietEditorAccessible(const QString& className, QObject* object) {
    if (QAccessible::isActive() || className != QLatin1StringView(SQLTextView::staticMetaObject.className()))
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
}

class EditorAccessibilityObserver : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override {
        if (!active) return;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!qobject_cast<SQLTextView*>(widget)) continue;
            QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget);
            if (made && !made->textInterface())
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
};

void installQuietEditorAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(quietEditorAccessible);
        static EditorAccessibilityObserver observer;
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    Q_UNUSED(installed);
}

// A column of text, as QScintilla's rectangular copies and other editors' offer it.
bool holdsRectangularText(const QMimeData& data) {
    return data.hasFormat(u"text/x-qscintilla-rectangular"_s) || data.hasFormat(u"MSDEVColumnSelect"_s);
}

} // namespace

SQLTextView::SQLTextView(QWidget* parent)
    : QsciScintilla(parent)
    , m_idleGate(new ScintillaIdleGate(this))
    , m_wrapCatchUp(new WrapCatchUp(this, m_idleGate)) {
    m_heldInput = new HeldInput(
        this, viewport(),
        [this] {
            SQLTextViewClient* c = client();
            return c && c->editsMustWait();
        },
        [this] {
            SQLTextViewClient* c = client();
            return c && c->editJobRunning();
        });
    // Until a paste from another program's clipboard is in: the read ends within its bound, whether
    // the owner answers or not, and the slices after it end on their own.
    m_foreignPasteInput = new HeldInput(this, viewport(), [this] { return foreignPasteUnderWay(); });
    m_foreignPasteInput->maxPolls = std::numeric_limits<int>::max();
    installQuietEditorAccessible();
    setUtf8(true);
    StrayByteMarks::install(this);
    setAcceptDrops(true);
    keepOnlyEditingKeys();
    // Every repaint of the window draws this frame; Fusion's stroke of it is the slow part.
    if (auto* style = FrameRingStyle::forApplicationStyle(this)) setStyle(style);
    ScrollBarStyle::keepBarsOf(this);
}

void SQLTextView::setLoading(bool on) {
    m_loading = on;
    if (!on) m_foreignPasteGoing = false;
    QsciScintilla::setReadOnly(m_readOnly || on || m_cover);
}

void SQLTextView::setReadOnly(bool on) {
    m_readOnly = on;
    QsciScintilla::setReadOnly(on || m_loading || m_cover);
}

void SQLTextView::setCover(QWidget* cover) {
    if (cover == m_cover) return;
    const bool hadCover = m_cover;
    m_cover = cover;
    QsciScintilla::setReadOnly(m_readOnly || m_loading || cover);
    if (cover) {
        // What a cover hides is not laid out for a paint.
        m_wrapCatchUp->releaseView();
        if (!hadCover) {
            m_verticalPolicy = verticalScrollBarPolicy();
            m_horizontalPolicy = horizontalScrollBarPolicy();
        }
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const bool focused = hasFocus();
        cover->setParent(viewport());
        cover->setGeometry(viewport()->rect());
        cover->show();
        cover->raise();
        setFocusProxy(cover);
        if (focused) cover->setFocus();
    } else {
        const bool focused = focusProxy() && focusProxy()->hasFocus();
        setFocusProxy(nullptr);
        setVerticalScrollBarPolicy(m_verticalPolicy);
        setHorizontalScrollBarPolicy(m_horizontalPolicy);
        if (focused) setFocus();
        viewport()->update();
    }
}

void SQLTextView::keepOnlyEditingKeys() {
    using C = QsciCommand::Command;
    static const QList<C> kept{C::LineDown,
                               C::LineDownExtend,
                               C::LineDownRectExtend,
                               C::LineUp,
                               C::LineUpExtend,
                               C::LineUpRectExtend,
                               C::CharLeft,
                               C::CharLeftExtend,
                               C::CharLeftRectExtend,
                               C::CharRight,
                               C::CharRightExtend,
                               C::CharRightRectExtend,
                               C::WordLeft,
                               C::WordLeftExtend,
                               C::WordRight,
                               C::WordRightExtend,
                               C::WordRightEnd,
                               C::WordRightEndExtend,
                               C::WordLeftEnd,
                               C::WordLeftEndExtend,
                               C::Home,
                               C::HomeExtend,
                               C::HomeRectExtend,
                               C::VCHome,
                               C::VCHomeExtend,
                               C::VCHomeRectExtend,
                               C::LineEnd,
                               C::LineEndExtend,
                               C::LineEndRectExtend,
                               C::DocumentStart,
                               C::DocumentStartExtend,
                               C::DocumentEnd,
                               C::DocumentEndExtend,
                               C::PageUp,
                               C::PageUpExtend,
                               C::PageUpRectExtend,
                               C::PageDown,
                               C::PageDownExtend,
                               C::PageDownRectExtend,
                               C::SelectAll,
                               C::Undo,
                               C::Redo,
                               C::SelectionCut,
                               C::SelectionCopy,
                               C::Paste,
                               C::Delete,
                               C::DeleteBack,
                               C::DeleteBackNotLine,
                               C::DeleteWordLeft,
                               C::DeleteWordRight,
                               C::Cancel,
                               C::Newline,
                               C::HomeDisplay,
                               C::HomeDisplayExtend,
                               C::LineEndDisplay,
                               C::LineEndDisplayExtend,
                               C::VCHomeWrap,
                               C::VCHomeWrapExtend,
                               C::LineEndWrap,
                               C::LineEndWrapExtend};
    for (QsciCommand* command : standardCommands()->commands()) {
        if (kept.contains(command->command())) continue;
        command->setKey(0);
        command->setAlternateKey(0);
    }
}

bool SQLTextView::enabledMenuItem(const QKeyEvent& event, const QMenuBar* menuBar) {
    if (!menuBar) return false;
    const auto chord = EditorKeyChord::fromEvent(event);
    if (!chord) return false;
    const auto combination = chord->qtKeyCombination();
    if (!combination) return false;
    return searchMenu(menuBar->actions(), QKeySequence(*combination));
}

QList<QUrl> SQLTextView::droppedFileUrls(const QMimeData* data) {
    QList<QUrl> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.append(url);
    return files;
}

void SQLTextView::setClient(SQLTextViewClient* client) {
    m_client = client;
    m_clientAlive = client ? client->lifetime() : nullptr;
}

qsizetype SQLTextView::offsetAt(QPoint p) const {
    const qint64 position = orvek::sci(this, SCI_POSITIONFROMPOINT, p.x(), p.y());
    SQLTextViewClient* c = client();
    return c ? c->positions().offset(position) : 0;
}

void SQLTextView::paste() {
    SQLTextViewClient* c = client();
    // Qt's clipboard reads another program's on this thread, the whole of it before it returns: a
    // script of tens of megabytes held the window, and an owner that never answers held it for
    // seconds. It is read on a worker instead, and pasted once it has come; a view that takes no
    // edits now would take none of it, and nothing is read.
    if (c && m_foreignClipboard.ownedElsewhere) {
        if (const std::optional<QByteArray> display = m_foreignClipboard.ownedElsewhere()) {
            if (!m_foreignRead && !isReadOnly())
                m_foreignRead = std::make_unique<ForeignClipboardRead>(
                    X11Selection::Request{*display, QByteArrayLiteral("CLIPBOARD"),
                                          m_foreignClipboard.answerWithin},
                    this, [this](ForeignClipboardRead::Answer answer) { pasteTaken(std::move(answer)); });
            return;
        }
    }
    // QScintilla turns the whole text into UTF-8 twice over and inserts it in one go, which for
    // tens of megabytes held the window for a second; the client takes such a text in slices.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (c && !isReadOnly() && data && data->hasText() && !holdsRectangularText(*data) &&
        c->pasteText(data->text()))
        return;
    QsciScintilla::paste();
}

void SQLTextView::pasteTaken(ForeignClipboardRead::Answer answer) {
    const std::unique_ptr<ForeignClipboardRead> finished = std::move(m_foreignRead);
    SQLTextViewClient* c = client();
    // As Qt's clipboard does, an owner without text or one that never answers pastes nothing.
    if (!answer || !c || isReadOnly()) return;
    const bool rectangular = std::ranges::any_of(answer->targets, [](const QByteArray& target) {
        return target == "text/x-qscintilla-rectangular" || target == "MSDEVColumnSelect";
    });
    if (!rectangular && c->pasteText(answer->text)) {
        m_foreignPasteGoing = true;
        return;
    }
    InputScope scope(c);
    m_served = Served{answer->text.toUtf8(), rectangular};
    QsciScintilla::paste();
    m_served.reset();
}

bool SQLTextView::foreignPasteUnderWay() const {
    return m_foreignRead || (m_foreignPasteGoing && m_loading);
}

bool SQLTextView::canInsertFromMimeData(const QMimeData* source) const {
    return m_served || QsciScintilla::canInsertFromMimeData(source);
}

QByteArray SQLTextView::fromMimeData(const QMimeData* source, bool& rectangular) const {
    if (!m_served) return QsciScintilla::fromMimeData(source, rectangular);
    rectangular = m_served->rectangular;
    return m_served->text;
}

void SQLTextView::copy() {
    if (SQLTextViewClient* c = client(); c && c->copySelection()) return;
    QsciScintilla::copy();
}

void SQLTextView::cut() {
    if (isReadOnly()) return;
    if (SQLTextViewClient* c = client(); c && c->copySelection()) {
        SendScintilla(SCI_CLEAR);
        return;
    }
    QsciScintilla::cut();
}

bool SQLTextView::isPasteKey(const QKeyEvent& e) const {
    return isCommandKey(e, QsciCommand::Paste);
}

bool SQLTextView::isCommandKey(const QKeyEvent& e, int id) const {
    const QsciCommand* command = standardCommands()->find(QsciCommand::Command(id));
    if (!command) return false;
    const int pressed = QKeyCombination(e.modifiers() & ~Qt::KeypadModifier, Qt::Key(e.key())).toCombined();
    return (command->key() && command->key() == pressed) ||
           (command->alternateKey() && command->alternateKey() == pressed);
}

bool SQLTextView::jumpToTextEdge(const QKeyEvent& e) {
    // Scintilla moves the caret to the start or end of the text by first wrapping every line still
    // waiting to be wrapped, in the same turn: seconds for megabytes of long lines. Placed here, the
    // caret is shown with only the lines in view wrapped, and the rest go on wrapping while idle.
    if (orvek::sci(this, SCI_GETWRAPMODE) == SC_WRAP_NONE || orvek::sci(this, SCI_GETSELECTIONS) != 1 ||
        orvek::sci(this, SCI_SELECTIONISRECTANGLE))
        return false;
    const int pressed = QKeyCombination(e.modifiers() & ~Qt::KeypadModifier, Qt::Key(e.key())).toCombined();
    const auto bound = [this, pressed](QsciCommand::Command command) {
        const QsciCommand* c = standardCommands()->find(command);
        return c &&
               ((c->key() && c->key() == pressed) || (c->alternateKey() && c->alternateKey() == pressed));
    };
    const bool start = bound(QsciCommand::DocumentStart);
    const bool startExtend = bound(QsciCommand::DocumentStartExtend);
    const bool endExtend = bound(QsciCommand::DocumentEndExtend);
    if (!start && !startExtend && !endExtend && !bound(QsciCommand::DocumentEnd)) return false;
    const qint64 to = start || startExtend ? 0 : orvek::sci(this, SCI_GETLENGTH);
    if (startExtend || endExtend)
        orvek::sci(this, SCI_SETSEL, orvek::sci(this, SCI_GETANCHOR), to);
    else
        orvek::sci(this, SCI_GOTOPOS, to);
    orvek::sci(this, SCI_CHOOSECARETX);
    return true;
}

bool SQLTextView::event(QEvent* e) {
    if (m_foreignPasteInput && m_foreignPasteInput->take(e, false)) return true;
    if (m_heldInput && m_heldInput->take(e, false)) return true;
    if (SQLTextViewClient* c = client(); e->type() == QEvent::ShortcutOverride && c) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Every key pressed comes here first, also those a menu's shortcut takes (Ctrl+Return).
        c->noteKey(*key);
        const auto chord = EditorKeyChord::fromEvent(*key);
        if (chord && client() && c->hasCommand(*chord, KeyCommandScope::editor)) {
            const QMainWindow* main = qobject_cast<const QMainWindow*>(window());
            const QMenuBar* bar = main ? main->menuBar() : window()->findChild<QMenuBar*>();
            // An enabled menu item with the same chord wins; otherwise the editor takes the key.
            if (enabledMenuItem(*key, bar)) {
                e->ignore();
                return true;
            }
            e->accept();
            return true;
        }
    }
    return QsciScintilla::event(e);
}

void SQLTextView::keyPressEvent(QKeyEvent* e) {
    SQLTextViewClient* c = client();
    if (!c) {
        if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
            replaceSelectedText(QStringLiteral("    "));
            return;
        }
        if (e->key() == Qt::Key_Escape) {
            e->ignore();
            return;
        }
        QsciScintilla::keyPressEvent(e);
        return;
    }
    InputScope scope(c);
    // Keys a cover passed on are the editor's commands and nothing more: Scintilla's own caret
    // moves, and the completion and snippet keys, would lay out the covered lines to find the caret.
    if (m_cover) {
        c->handleKeymap(*e);
        return;
    }
    if (c->handleKey(*e)) return;
    if (!client()) return;
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    switch (e->key()) {
    case Qt::Key_Tab:
        if (mods == Qt::NoModifier) {
            c->insertTab();
            return;
        }
        break;
    case Qt::Key_Backtab:
        c->insertBacktab();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if ((mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
            c->insertNewline();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (c->dismissCompletion()) return;
        e->ignore(); // goes on to the enclosing widgets
        return;
    default:
        break;
    }
    // Scintilla's own paste key would go past paste().
    if (isPasteKey(*e)) {
        paste();
        return;
    }
    // And its copy and cut keys past copy() and cut().
    if (isCommandKey(*e, QsciCommand::SelectionCopy)) {
        copy();
        return;
    }
    if (isCommandKey(*e, QsciCommand::SelectionCut)) {
        cut();
        return;
    }
    if (jumpToTextEdge(*e)) return;
    QsciScintilla::keyPressEvent(e);
}

void SQLTextView::inputMethodEvent(QInputMethodEvent* e) {
    InputScope scope(client());
    QsciScintilla::inputMethodEvent(e);
}

void SQLTextView::mousePressEvent(QMouseEvent* e) {
    if (SQLTextViewClient* c = client()) c->dropPendingCompletion(); // the caret goes elsewhere
    if (SQLTextViewClient* c = client();
        e->button() == Qt::LeftButton && c && c->gutterClick(e->position().toPoint()))
        return;
    InputScope scope(client());
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (SQLTextViewClient* c = client();
        e->button() == Qt::LeftButton && mods == Qt::ControlModifier && c && c->clickNavigates()) {
        c->navigateFromClick(offsetAt(e->position().toPoint()));
        return;
    }
    QsciScintilla::mousePressEvent(e);
}

void SQLTextView::mouseMoveEvent(QMouseEvent* e) {
    // QScintilla starts a drag of the selection from a mouse move and runs it to its end before the
    // move returns: a drop that comes meanwhile is of this view's own selection.
    const bool outer = std::exchange(m_draggingFromHere, true);
    QsciScintilla::mouseMoveEvent(e);
    m_draggingFromHere = outer;
}

void SQLTextView::mouseReleaseEvent(QMouseEvent* e) {
    InputScope scope(client()); // a middle-click paste edits here
    QsciScintilla::mouseReleaseEvent(e);
}

void SQLTextView::dragEnterEvent(QDragEnterEvent* e) {
    if (client() && !droppedFileUrls(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(e);
}

void SQLTextView::dragMoveEvent(QDragMoveEvent* e) {
    if (client() && !droppedFileUrls(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(e);
}

void SQLTextView::dropEvent(QDropEvent* e) {
    const QList<QUrl> files = droppedFileUrls(e->mimeData());
    if (SQLTextViewClient* c = client(); c && !files.isEmpty()) {
        c->insertFiles(files, offsetAt(e->position().toPoint()));
        e->acceptProposedAction();
        return;
    }
    if (dropTextByStretches(*e)) return;
    InputScope scope(client());
    QsciScintilla::dropEvent(e);
}

bool SQLTextView::dropTextByStretches(QDropEvent& e) {
    // QScintilla inserts a dropped text in one go, which for megabytes of long lines in a wrapped
    // view held the window for a large part of a second. It decides as Scintilla does: a move of
    // the view's own selection takes it out and puts it in at the drop, and a drop onto that
    // selection (a move onto its edges too) only places the caret, which is left to QScintilla.
    SQLTextViewClient* c = client();
    const QMimeData* data = e.mimeData();
    if (!c || isReadOnly() || !data || !data->hasText() || data->hasUrls() || holdsRectangularText(*data))
        return false;
    const bool moving = e.proposedAction() == Qt::MoveAction;
    // A move from another pane or window is finished by its source, which takes the text out itself.
    if (moving && !m_draggingFromHere) return false;
    const QPoint at = e.position().toPoint();
    const qint64 position = orvek::sci(this, SCI_POSITIONFROMPOINT, at.x(), at.y());
    std::optional<TextRange> moved;
    if (m_draggingFromHere) {
        if (orvek::sci(this, SCI_GETSELECTIONS) != 1 || orvek::sci(this, SCI_SELECTIONISRECTANGLE) ||
            orvek::sci(this, SCI_GETSELECTIONMODE) != SC_SEL_STREAM)
            return false;
        const qint64 start = orvek::sci(this, SCI_GETSELECTIONSTART);
        const qint64 end = orvek::sci(this, SCI_GETSELECTIONEND);
        const bool onEdge = position == start || position == end;
        if (position >= start && position <= end && (moving || !onEdge)) return false;
        if (moving) moved = TextRange{c->positions().offset(start), c->positions().offset(end)};
    }
    if (!c->dropText(data->text(), c->positions().offset(position), moved)) return false;
    // Told it was copied, the drag's source leaves the selection it dragged alone: taken out here
    // already, within the drop's one undo step.
    e.setDropAction(Qt::CopyAction);
    e.accept();
    return true;
}

void SQLTextView::focusInEvent(QFocusEvent* e) {
    QsciScintilla::focusInEvent(e);
    if (SQLTextViewClient* c = client()) c->viewFocused();
}

void SQLTextView::focusOutEvent(QFocusEvent* e) {
    QsciScintilla::focusOutEvent(e);
    if (SQLTextViewClient* c = client()) c->dismissCompletion();
}

void SQLTextView::paintEvent(QPaintEvent* e) {
    QsciScintilla::paintEvent(e);
    SQLTextViewClient* c = client();
    if (!c) return;
    QPainter painter(viewport());
    c->paintOverlay(painter, e->rect());
}

void SQLTextView::setWrapMode(WrapMode mode) {
    const bool unwraps = mode == WrapNone && wrapMode() != WrapNone;
    const auto top =
        static_cast<qint64>(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE)));
    QsciScintilla::setWrapMode(mode);
    // Unwrapped, the lines in view keep their layouts between paints, as before wrap was first on:
    // QScintilla keeps only the caret line's, and each paint over long lines measured all of them.
    if (mode == WrapNone) SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_PAGE);
    if (unwraps && !m_cover && isVisible()) {
        // Scintilla counts the rows of the lines anew at its next paint and keeps the view's first
        // row by its number, which over wrapped lines is a line much further down (over long ones,
        // the end). A paint of one row of the view, off screen, counts them now, and the line that
        // was first in view is first again.
        QPixmap row(qMax(viewport()->width(), 1), 1);
        viewport()->render(&row, QPoint(), QRegion(0, 0, row.width(), 1));
        SendScintilla(SCI_SETFIRSTVISIBLELINE, static_cast<unsigned long>(top));
    }
    m_wrapWidth = viewport()->width();
    // Covered, the view paints nothing of its own.
    if (m_cover)
        m_wrapCatchUp->restart();
    else
        m_wrapCatchUp->wrapChanged();
}

void SQLTextView::resizeEvent(QResizeEvent* e) {
    QsciScintilla::resizeEvent(e);
    if (wrapMode() != WrapNone && viewport()->width() != m_wrapWidth) {
        m_wrapWidth = viewport()->width();
        m_wrapCatchUp->restart();
    }
    if (SQLTextViewClient* c = client()) c->layoutDiagnosticViews();
}

void SQLTextView::showEvent(QShowEvent* e) {
    QsciScintilla::showEvent(e);
    SQLTextViewClient* c = client();
    m_idleGate->shown(c ? c->idleResumeMs() : 0);
    m_wrapCatchUp->shown();
}

void SQLTextView::hideEvent(QHideEvent* e) {
    QsciScintilla::hideEvent(e);
    m_idleGate->hidden();
}

void SQLTextView::contextMenuEvent(QContextMenuEvent* e) {
    SQLTextViewClient* c = client();
    if (!c) {
        QsciScintilla::contextMenuEvent(e);
        return;
    }
    const QPoint at = viewport()->mapFrom(this, e->pos());
    QMenu* menu = c->contextMenu(offsetAt(at));
    menu->exec(e->globalPos());
    menu->deleteLater();
}

bool SQLTextView::viewportEvent(QEvent* e) {
    if (m_foreignPasteInput && m_foreignPasteInput->take(e, true)) return true;
    if (m_heldInput && m_heldInput->take(e, true)) return true;
    if (m_cover) {
        // Scintilla paints nothing behind the cover: a paint would lay out the lines it covers.
        if (e->type() == QEvent::Paint || e->type() == QEvent::ToolTip) return true;
        if (e->type() == QEvent::Resize) m_cover->setGeometry(viewport()->rect());
    }
    if (SQLTextViewClient* c = client(); e->type() == QEvent::ToolTip && c) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = c->toolTipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, viewport());
        }
        return true;
    }
    return QsciScintilla::viewportEvent(e);
}

void SQLTextView::changeEvent(QEvent* e) {
    QsciScintilla::changeEvent(e);
    if (SQLTextViewClient* c = client();
        c && (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange))
        c->applyTheme();
    if (SQLTextViewClient* c = client(); c && e->type() == QEvent::ActivationChange && !isActiveWindow())
        c->windowDeactivated();
}

} // namespace orvek
