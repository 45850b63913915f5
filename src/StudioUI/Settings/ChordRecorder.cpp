#include "StudioUI/Settings/ChordRecorder.h"

#include "OrvekUI/Editor/EditorKeyChord.h"
#include "OrvekUI/Style/ExplorerColors.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The keys that count as modifiers here; the keypad flag and the like don't.
bool withoutModifiers(const QKeyEvent& event) {
    return (event.modifiers() &
            (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == Qt::NoModifier;
}

// A quiet line between the text and the field's background, in light and dark palettes alike.
QColor separator(const QPalette& palette) {
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    constexpr float share = 0.3f;
    return QColor::fromRgbF(text.redF() * share + base.redF() * (1 - share),
                            text.greenF() * share + base.greenF() * (1 - share),
                            text.blueF() * share + base.blueF() * (1 - share));
}

} // namespace

ChordRecorder::ChordRecorder(QWidget* parent)
    : QWidget(parent) {
    // Tab reaches it like any control; a click or Space starts recording.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    setFont(mono);
    describe();
}

void ChordRecorder::setChord(std::optional<KeyChord> chord) {
    if (chord == m_chord) return;
    m_chord = std::move(chord);
    describe();
    update();
}

void ChordRecorder::setConflicted(bool conflicted) {
    if (conflicted == m_conflicted) return;
    m_conflicted = conflicted;
    describe();
    update();
}

void ChordRecorder::setRecording(bool recording) {
    if (recording == m_recording) return;
    m_recording = recording;
    describe();
    update();
}

QString ChordRecorder::shownText() const {
    if (m_recording) return u"Type a shortcut\u2026"_s;
    return m_chord ? m_chord->displayText() : u"\u2014"_s;
}

void ChordRecorder::describe() {
    setAccessibleName(shownText());
    setAccessibleDescription(m_conflicted ? u"Shared with another command"_s : QString());
    setToolTip(m_conflicted ? u"Shared with another command"_s : QString());
}

bool ChordRecorder::event(QEvent* e) {
    // While recording every key is ours: before the window's shortcuts see it, and before Tab moves
    // the focus.
    if (m_recording && e->type() == QEvent::ShortcutOverride) {
        e->accept();
        return true;
    }
    if (m_recording && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (handle(*key)) {
            key->accept();
            return true;
        }
        // A key that makes no chord (a lone modifier) goes on; recording goes on too.
    }
    if (!m_recording && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Like a button: Space starts recording from the keyboard.
        if (key->key() == Qt::Key_Space && withoutModifiers(*key)) {
            setRecording(true);
            return true;
        }
    }
    return QWidget::event(e);
}

bool ChordRecorder::handle(const QKeyEvent& event) {
    if (!m_recording) return false;
    const int key = event.key();
    if (key == Qt::Key_Escape && withoutModifiers(event)) {
        setRecording(false);
        return true;
    }
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && withoutModifiers(event)) {
        setRecording(false);
        Q_EMIT recorded(std::nullopt);
        return true;
    }
    const std::optional<KeyChord> chord = EditorKeyChord::fromEvent(event);
    if (!chord) return false;
    setRecording(false);
    Q_EMIT recorded(*chord);
    return true;
}

void ChordRecorder::mousePressEvent(QMouseEvent* e) {
    setRecording(true);
    setFocus(Qt::MouseFocusReason);
    e->accept();
}

void ChordRecorder::focusOutEvent(QFocusEvent* e) {
    setRecording(false);
    QWidget::focusOutEvent(e);
}

void ChordRecorder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, 5, 5);
    QColor fill = pal.color(QPalette::Base);
    if (m_recording) {
        fill = pal.color(QPalette::Highlight);
        fill.setAlphaF(0.15);
        p.fillPath(path, pal.color(QPalette::Base));
    }
    p.fillPath(path, fill);
    const QColor outline =
        m_conflicted ? ExplorerColors::hue(ExplorerColors::Hue::orange, pal) : separator(pal);
    p.setPen(QPen(outline, m_conflicted ? 1.5 : 1.0));
    p.drawPath(path);
    if (hasFocus() && !m_recording) {
        // The keyboard focus, inside the outline so it follows the rounded shape.
        QColor ring = pal.color(QPalette::Highlight);
        ring.setAlphaF(0.6);
        QPainterPath inner;
        inner.addRoundedRect(shape.adjusted(1.5, 1.5, -1.5, -1.5), 4, 4);
        p.setPen(QPen(ring, 1.5));
        p.drawPath(inner);
    }
    const bool quiet = !m_recording && !m_chord;
    p.setPen(pal.color(quiet ? QPalette::PlaceholderText : QPalette::Text));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, shownText());
}

} // namespace orvek
