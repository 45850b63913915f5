#pragma once
// A chord of a view's own that a window command may hold as well: Ctrl+Return is Run Statement
// in the window and a tool's Script button, Send in the assistant, Apply above a data browser.
// Qt fires neither of two shortcuts of one window that share a key, and a button's own shortcut
// acts across its whole window, also from a tab shown in the other split group, where it takes
// the chord from the editor. So the view takes its chord only while the keyboard focus is inside
// it: before any window shortcut and before the focused field types it. Everywhere else the key
// goes on to the window's shortcuts. Main thread only.

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace orvek {

class ViewChord : public QObject {
    Q_OBJECT
public:
    // Pressing `keys` with the focus in `view` (or inside it) runs `act`; the chord lives as long as
    // the view does.
    static ViewChord* bind(QWidget* view, QKeySequence keys, std::function<void()> act);
    // The same, clicking `button` when it is enabled; a disabled button leaves the key taken all the
    // same, so the window's command never runs from inside the view.
    static ViewChord* bind(QWidget* view, QKeySequence keys, QAbstractButton* button);

    const QKeySequence& keys() const { return m_keys; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ViewChord(QWidget* view, QKeySequence keys, std::function<void()> act);
    bool matches(const QKeyEvent& key) const;
    bool inView(QObject* watched) const;

    QPointer<QWidget> m_view;
    QKeySequence m_keys;
    std::function<void()> m_act;
};

} // namespace orvek
