/*
 * Builds the Keyboard settings page once, as widgets, and afterwards only updates their text,
 * visibility and enabled state. A choice in the picker, a recorded chord or a button press goes to
 * the KeymapStore; its keymapChanged signal leads to refresh(), which copies the keymap into the
 * rows and ends with filter(), so the search is applied to the new chords. The rows live in m_rows
 * by command and the headers in m_sections by category, both filled by buildList() and needed by
 * everything that runs later. Colours take a separate path: restyle() runs once at the start and
 * again on each palette change. The outcome line is set by record() and reset all, and refresh()
 * leaves it alone.
 */
#include "StudioUI/Settings/KeyboardSettingsPane.h"

#include "AppLogic/Settings/KeymapStore.h"
#include "Keymaps/KeymapPreset.h"
#include "Keymaps/ShortcutRules.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/Settings/ChordRecorder.h"
#include "StudioUI/Settings/SettingsText.h"
#include "TextKit/Unicode.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// "xmark.circle" and "arrow.uturn.backward", drawn in the text colour when the desktop's theme has
// no "edit-clear" or "edit-undo".
QIcon rowIcon(bool remove, const QPalette& palette) {
    // A theme icon is returned as it is; the drawing below is only the fallback.
    const QString theme = remove ? u"edit-clear"_s : u"edit-undo"_s;
    if (QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
    QIcon icon;
    // The disabled form in the palette's own disabled text colour: Qt's generated one stays bright
    // on dark themes.
    for (const auto& [mode, group] :
         {std::pair{QIcon::Normal, QPalette::Active}, std::pair{QIcon::Disabled, QPalette::Disabled}})
        for (const int scale : {1, 2}) {
            // The shapes are fractions of s, so one set of numbers serves both sizes: 14 pixels at
            // scale 1 and 28 at scale 2, with pen widths of about 1.2 and 2.3.
            const double s = 14.0 * scale;
            QPixmap pixmap(qRound(s), qRound(s));
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(palette.color(group, QPalette::WindowText), s / 12, Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
            if (remove) {
                p.drawEllipse(QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
                p.drawLine(QPointF(s * 0.35, s * 0.35), QPointF(s * 0.65, s * 0.65));
                p.drawLine(QPointF(s * 0.65, s * 0.35), QPointF(s * 0.35, s * 0.65));
            } else {
                QPainterPath turn;
                turn.moveTo(s * 0.2, s * 0.4);
                turn.lineTo(s * 0.6, s * 0.4);
                // Starts at the top of the circle (90 degrees) and goes clockwise (negative sweep)
                // to its bottom, at 0.85 s. That is the height of the closing line to the left, so
                // the path ends as a hook.
                turn.arcTo(QRectF(s * 0.4, s * 0.4, s * 0.45, s * 0.45), 90, -180);
                turn.lineTo(s * 0.4, s * 0.85);
                p.drawPath(turn);
                p.drawLine(QPointF(s * 0.2, s * 0.4), QPointF(s * 0.38, s * 0.22));
                p.drawLine(QPointF(s * 0.2, s * 0.4), QPointF(s * 0.38, s * 0.58));
            }
            // The painter must be finished before the pixmap is changed and copied into the icon.
            p.end();
            // Marks the 28-pixel pixmap as 14 logical pixels wide, so the icon uses it for
            // sharpness on dense screens and not as a larger size.
            pixmap.setDevicePixelRatio(scale);
            icon.addPixmap(pixmap, mode);
        }
    return icon;
}

// Works on its own copy of the font. The font needs a size in points: Qt reports -1 for one sized
// in pixels, and the product would be no valid size.
QFont scaled(QFont font, double factor) {
    font.setPointSizeF(font.pointSizeF() * factor);
    return font;
}

// The colour is given as a palette role, not as a fixed colour, so these labels follow a theme
// change without any work in restyle().
QLabel* quiet(const QString& text, double factor, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(scaled(label->font(), factor));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The caption and the smaller second caption of the rows.
constexpr double captionFactor = 0.85;
// With a 10-point base font the two factors give 8.5 and 7.7 points.
constexpr double caption2Factor = 0.77;

} // namespace

// The order matters: the list is built before restyle() and refresh(), which walk its rows, and
// the signals are connected only after the picker is filled. The store is held by reference and
// must outlive the pane.
KeyboardSettingsPane::KeyboardSettingsPane(KeymapStore& store, std::function<void()> onImport,
                                           std::function<void()> onExport, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_onImport(std::move(onImport))
    , m_onExport(std::move(onExport)) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);

    // The keymap picker and the search.
    auto* header = new QHBoxLayout;
    auto* pickerLabel = new QLabel(tr("Keymap"), this);
    m_preset = new QComboBox(this);
    // Adding the first item already moves the current index from -1 to 0. The handler isn't
    // connected yet, so opening the pane doesn't switch the keymap.
    for (const KeymapPreset preset : allKeymapPresets)
        m_preset->addItem(title(preset));
    m_preset->setMaximumWidth(380);
    pickerLabel->setBuddy(m_preset);
    m_preset->setAccessibleName(tr("Keymap"));
    header->addWidget(pickerLabel);
    header->addWidget(m_preset, 1);
    header->addStretch(1);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search commands or keys"));
    m_search->setAccessibleName(tr("Search commands or keys"));
    m_search->setClearButtonEnabled(true);
    m_search->setMaximumWidth(240);
    header->addWidget(m_search, 1);
    column->addLayout(header);

    m_note = SettingsText::help(QString(), this);
    column->addWidget(m_note);

    // The chords two commands share: a warning sign and orange text.
    m_sharedRow = new QWidget(this);
    auto* sharedLayout = new QHBoxLayout(m_sharedRow);
    sharedLayout->setContentsMargins(0, 0, 0, 0);
    sharedLayout->setSpacing(4);
    m_sharedIcon = new QLabel(m_sharedRow);
    // Keeps the sign beside the first line when the text wraps to several.
    m_sharedIcon->setAlignment(Qt::AlignTop);
    m_shared = new QLabel(m_sharedRow);
    m_shared->setTextFormat(Qt::PlainText);
    m_shared->setWordWrap(true);
    m_shared->setFont(scaled(m_shared->font(), captionFactor));
    sharedLayout->addWidget(m_sharedIcon);
    sharedLayout->addWidget(m_shared, 1);
    column->addWidget(m_sharedRow);

    m_message = SettingsText::help(QString(), this);
    m_message->setObjectName(u"keyboardMessage"_s);
    m_message->hide();
    column->addWidget(m_message);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::StyledPanel);
    buildList();
    column->addWidget(m_scroll, 1);

    auto* footer = new QHBoxLayout;
    m_resetAll = new QPushButton(this);
    m_resetAll->setObjectName(u"resetAllButton"_s);
    footer->addWidget(m_resetAll);
    footer->addStretch(1);
    auto* importButton = new QPushButton(tr("Import…"), this);
    importButton->setObjectName(u"importButton"_s);
    auto* exportButton = new QPushButton(tr("Export…"), this);
    exportButton->setObjectName(u"exportButton"_s);
    footer->addWidget(importButton);
    footer->addWidget(exportButton);
    column->addLayout(footer);

    // Only a choice by the user should arrive here, as refresh() blocks the picker's signals. The
    // index is -1 when nothing is selected, hence the lower bound.
    connect(m_preset, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < int(allKeymapPresets.size()))
            m_store.use(allKeymapPresets[std::size_t(index)]);
    });
    connect(m_search, &QLineEdit::textChanged, this, &KeyboardSettingsPane::filter);
    connect(m_resetAll, &QPushButton::clicked, this, [this] {
        m_store.resetAll();
        setMessage(std::nullopt);
    });
    connect(importButton, &QPushButton::clicked, this, [this] {
        if (m_onImport) m_onImport();
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (m_onExport) m_onExport();
    });
    // The way back from the store to the widgets. The handlers above don't redraw by themselves,
    // so a change made elsewhere in the same store shows here too.
    connect(&m_store, &KeymapStore::keymapChanged, this, &KeyboardSettingsPane::refresh);
    restyle();
    refresh();
}

// Fills the scroll area, one header per category followed by its commands. Rows are made once and
// later only shown or hidden, so recorders and buttons keep their identity during a search.
void KeyboardSettingsPane::buildList() {
    auto* inner = new QWidget;
    inner->setBackgroundRole(QPalette::Base);
    inner->setAutoFillBackground(true);
    auto* rows = new QVBoxLayout(inner);
    rows->setContentsMargins(12, 6, 12, 10);
    rows->setSpacing(0);
    for (const KeyCommandCategory category : allKeyCommandCategories) {
        auto* section = new QLabel(rawValue(category), inner);
        QFont bold = scaled(section->font(), captionFactor);
        bold.setBold(true);
        section->setFont(bold);
        section->setForegroundRole(QPalette::PlaceholderText);
        section->setContentsMargins(0, 10, 0, 4);
        rows->addWidget(section);
        m_sections[category] = section;
        // Passes over all commands once per category, which groups them by section and keeps their
        // own order within each. The qualified orvek::category is needed because the loop variable
        // hides the function's name.
        for (const KeyCommand command : allKeyCommands())
            if (orvek::category(command) == category) rows->addWidget(makeRow(command, inner));
    }
    rows->addStretch(1);
    // The scroll area takes ownership of the inner widget. Its layout has to be in place before
    // this call, or the contents would not show.
    m_scroll->setWidget(inner);
}

// Creates the widgets of one command and registers them in m_rows. Texts, marks and enabled states
// are left for refresh() and the button icons for restyle(), so a row is incomplete until both
// have run.
QWidget* KeyboardSettingsPane::makeRow(KeyCommand command, QWidget* parent) {
    Row row;
    row.widget = new QWidget(parent);
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 3, 0, 3);
    line->setSpacing(6);
    auto* name = new QLabel(title(command), row.widget);
    name->setTextFormat(Qt::PlainText);
    line->addWidget(name);
    row.changed = quiet(tr("changed"), caption2Factor, row.widget);
    line->addWidget(row.changed);
    row.also = quiet(QString(), captionFactor, row.widget);
    line->addWidget(row.also);
    line->addStretch(1);
    row.recorder = new ChordRecorder(row.widget);
    row.recorder->setFixedSize(130, 22);
    // The command is captured by value, since the handler outlives this call.
    connect(row.recorder, &ChordRecorder::recorded, this,
            [this, command](const std::optional<KeyChord>& chord) { record(command, chord); });
    line->addWidget(row.recorder);
    // Also appends the button to the row, so the order of the two calls below is the order on
    // screen. The help text doubles as the accessible name, because the button shows only an icon.
    const auto button = [&](const QString& help) {
        auto* b = new QToolButton(row.widget);
        b->setAutoRaise(true);
        b->setToolTip(help);
        b->setAccessibleName(help);
        b->setIconSize({14, 14});
        line->addWidget(b);
        return b;
    };
    row.remove = button(tr("Remove the shortcut"));
    row.reset = button(tr("Back to the keymap's shortcut"));
    connect(row.remove, &QToolButton::clicked, this,
            [this, command] { m_store.bind(command, std::nullopt); });
    connect(row.reset, &QToolButton::clicked, this, [this, command] { m_store.reset(command); });
    // Stores a copy of the pointers only; the widgets belong to the row widget and go with it.
    m_rows[command] = row;
    return row.widget;
}

// No chord means removal, which needs no check. A typed chord is judged against the keymap as it
// is before the binding, and the message is set after the store call in each branch that binds.
void KeyboardSettingsPane::record(KeyCommand command, const std::optional<KeyChord>& chord) {
    if (!chord) {
        m_store.bind(command, std::nullopt);
        setMessage(std::nullopt);
        return;
    }
    const ShortcutRules::Verdict verdict = ShortcutRules::check(*chord, command, m_store.keymap());
    switch (verdict.kind) {
    case ShortcutRules::Verdict::Kind::ok:
        m_store.bind(command, chord);
        setMessage(std::nullopt);
        break;
    // The store stays untouched, so the command keeps its former chord and only the reason is
    // shown.
    case ShortcutRules::Verdict::Kind::refused:
        setMessage(verdict.reason);
        break;
    case ShortcutRules::Verdict::Kind::conflict: {
        // Bound all the same: the other commands keep the chord too, and the message says who wins.
        m_store.bind(command, chord);
        QStringList others;
        for (const KeyCommand other : verdict.others)
            others << title(other);
        setMessage(chord->displayText() + tr(" is also ") + others.join(u", "_s) +
                   tr(". Change one of them, or the first in the list wins."));
        break;
    }
    }
}

// Without a text the label is hidden as well as emptied, so it takes no room in the column.
void KeyboardSettingsPane::setMessage(std::optional<QString> text) {
    m_message->setText(text.value_or(QString()));
    m_message->setVisible(text.has_value());
}

// Copies the whole state of the keymap into the widgets, whatever has changed. It must not change
// the store, as that would lead back here through keymapChanged.
void KeyboardSettingsPane::refresh() {
    const Keymap& keymap = m_store.keymap();
    {
        // Without the block, setting the index would run the picker's handler and call use() on
        // the store during a redraw.
        const QSignalBlocker block(m_preset);
        // The preset's numeric value serves as the row, so the enum has to count from 0 in the
        // order of allKeymapPresets, the list that fills the picker and turns an index back into a
        // preset.
        m_preset->setCurrentIndex(int(keymap.preset));
    }
    m_note->setText(orvek::note(keymap.preset));

    // Shared chords in the order of their shown text, character code by character code.
    const QHash<KeyChord, QList<KeyCommand>> conflicts = keymap.conflicts();
    // A QHash has no dependable order, so the entries are copied out and sorted; otherwise the
    // line could be arranged differently from one redraw to the next.
    std::vector<std::pair<QString, QStringList>> entries;
    for (auto it = conflicts.begin(); it != conflicts.end(); ++it) {
        QStringList titles;
        for (const KeyCommand c : it.value())
            titles << title(c);
        entries.emplace_back(it.key().displayText(), titles);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return Unicode::codePointLess(a.first, b.first); });
    // A chord X shared by the commands A and B becomes "X → A, B", and several such entries are
    // joined by semicolons.
    QStringList shared;
    for (const auto& [chord, titles] : entries)
        shared << chord + u" \u2192 "_s + titles.join(u", "_s);
    m_shared->setText(tr("Shared shortcuts: ") + shared.join(u"; "_s));
    m_sharedRow->setVisible(!entries.empty());

    for (auto& [command, row] : m_rows) {
        const std::optional<KeyChord> chord = keymap.chord(command);
        row.recorder->setChord(chord);
        // The test for a chord comes first, since an unbound command has nothing to dereference
        // and is never marked as conflicted.
        row.recorder->setConflicted(chord && !keymap.commands(*chord, command).isEmpty());
        const bool customised = keymap.isCustomised(command);
        row.changed->setVisible(customised);
        const QList<KeyChord> alternates = keymap.alternates(command);
        QStringList also;
        for (const KeyChord& a : alternates)
            also << a.displayText();
        row.also->setText(tr("also ") + also.join(u", "_s));
        row.also->setVisible(!alternates.isEmpty());
        // Remove depends on a chord being there, reset on the command being customised. The two
        // are independent: a customised command without a chord can be reset but not removed.
        row.remove->setEnabled(chord.has_value());
        row.reset->setEnabled(customised);
    }

    m_resetAll->setText(tr("Reset All to ") + title(keymap.preset));
    m_resetAll->setEnabled(!keymap.overrides.empty());
    // A chord search follows the chords just changed.
    filter();
}

// Asks ShortcutRules which commands match the search text and shows just those rows. The order of
// the answer is dropped; rows stay where buildList() put them.
void KeyboardSettingsPane::filter() {
    const std::vector<KeyCommand> shown = ShortcutRules::rows(m_store.keymap(), m_search->text());
    const std::set<KeyCommand> wanted(shown.begin(), shown.end());
    std::map<KeyCommandCategory, bool> any;
    for (auto& [command, row] : m_rows) {
        const bool on = wanted.count(command) > 0;
        row.widget->setVisible(on);
        if (on) any[category(command)] = true;
    }
    // A category without a matching row has no entry yet, and operator[] then adds false, which
    // hides its header.
    for (auto& [category, label] : m_sections)
        label->setVisible(any[category]);
}

// Redoes what doesn't follow the palette by itself: the orange text, the warning sign and the row
// icons, which may be pixmaps drawn in a fixed colour.
void KeyboardSettingsPane::restyle() {
    const QPalette& pal = palette();
    const QColor orange = ExplorerColors::hue(ExplorerColors::Hue::orange, pal);
    QPalette tinted = m_shared->palette();
    tinted.setColor(QPalette::WindowText, orange);
    m_shared->setPalette(tinted);
    // Makes the sign as tall as one line of the text beside it.
    const int size = QFontMetrics(m_shared->font()).height();
    m_sharedIcon->setPixmap(
        ExplorerIcons::icon(u"exclamationmark.triangle"_s, orange, size).pixmap(size, size));
    for (auto& [command, row] : m_rows) {
        row.remove->setIcon(rowIcon(true, pal));
        row.reset->setIcon(rowIcon(false, pal));
    }
}

void KeyboardSettingsPane::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) restyle();
    QWidget::changeEvent(event);
}

// Like the other lookups by command below, uses at(), which throws for a command without a row
// instead of adding an empty one.
ChordRecorder* KeyboardSettingsPane::recorder(KeyCommand command) const {
    return m_rows.at(command).recorder;
}

QToolButton* KeyboardSettingsPane::removeButton(KeyCommand command) const {
    return m_rows.at(command).remove;
}

QToolButton* KeyboardSettingsPane::resetButton(KeyCommand command) const {
    return m_rows.at(command).reset;
}

QLabel* KeyboardSettingsPane::changedMark(KeyCommand command) const {
    return m_rows.at(command).changed;
}

QLabel* KeyboardSettingsPane::alternatesMark(KeyCommand command) const {
    return m_rows.at(command).also;
}

QStringList KeyboardSettingsPane::shownLines() const {
    QStringList lines;
    for (const KeyCommandCategory category : allKeyCommandCategories) {
        // isHidden() tells what filter() set on the widget itself. isVisible() would also be false
        // for everything while the pane isn't on screen.
        if (m_sections.at(category)->isHidden()) continue;
        lines << rawValue(category);
        for (const KeyCommand command : allKeyCommands())
            if (orvek::category(command) == category && !m_rows.at(command).widget->isHidden())
                lines << title(command);
    }
    return lines;
}

} // namespace orvek
