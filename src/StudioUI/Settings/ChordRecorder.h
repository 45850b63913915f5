#pragma once
// The small control of a command row in the keyboard settings: it shows the command's chord and,
// once clicked, turns the next key press into a chord. While recording it takes every key before
// the window's shortcuts (Ctrl+Q records, it doesn't quit) and Tab is recorded, not a move of the
// focus; Escape alone cancels and Backspace or Delete alone clears. It never changes its own chord:
// it announces what was recorded and shows what the pane gives it back. Main thread only.

#include "Keymaps/KeyChord.h"

#include <QWidget>

#include <optional>

class QKeyEvent;

namespace orvek {

class ChordRecorder : public QWidget {
    Q_OBJECT
public:
    explicit ChordRecorder(QWidget* parent = nullptr);

    const std::optional<KeyChord>& chord() const { return m_chord; }
    void setChord(std::optional<KeyChord> chord);
    // Whether the chord is shared with another command: an orange outline, and said in the
    // accessible description.
    bool conflicted() const { return m_conflicted; }
    void setConflicted(bool conflicted);
    bool isRecording() const { return m_recording; }

    // What it shows: "Type a shortcut…" while recording, else the chord in the desktop's form, else "—".
    QString shownText() const;

    QSize sizeHint() const override { return {130, 22}; }

Q_SIGNALS:
    // A recorded chord, or none when the user clears.
    void recorded(const std::optional<orvek::KeyChord>& chord);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Whether the key press was taken.
    bool handle(const QKeyEvent& event);
    void setRecording(bool recording);
    void describe();

    std::optional<KeyChord> m_chord;
    bool m_conflicted = false;
    bool m_recording = false;
};

} // namespace orvek
