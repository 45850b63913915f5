/*
 * Keeps one fixed holder widget per linter in a column and swaps the content inside it. A search
 * fills the map of found paths, and each row is then built from that map in one of two shapes:
 * switch and path, or install command and copy button. The switches take their state from the
 * stored settings, loaded anew each time, so the rows keep no copy of it that could go stale.
 */
#include "StudioUI/Settings/ExternalLintersSection.h"

#include "StudioUI/Settings/RuleSheetParts.h"
#include "StudioUI/Settings/SettingsGlyphs.h"
#include "StudioUI/Shell/LiveDesktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Plain text, so that a path or command with angle brackets is shown as it is and not read as
// markup.
QLabel* linterQuietLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

} // namespace

ExternalLintersSection::ExternalLintersSection(AnalysisSettingsAccess access, QWidget* parent)
    : QWidget(parent)
    , m_access(std::move(access)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* header = new QLabel(u"External Linters"_s, this);
    header->setObjectName(u"analysisSectionHeader"_s);
    header->setFont(RuleSheetParts::scaled(this, 1.0, true));
    column->addWidget(header);
    auto* caption = linterQuietLabel(
        u"Run by Analyze Script and Analyze Folder (not while typing), with a 20 s limit each. Their "
        u"findings show with IDs like sqlfluff:LT01 and tsqllint:select-star."_s,
        RuleSheetParts::scaled(this, 0.85), this);
    caption->setWordWrap(true);
    column->addWidget(caption);
    // The holder stays in its place in the column for good, which keeps the order of the linters
    // when a row is rebuilt. The row must be in the map before rebuild looks it up there. No
    // search has run yet, so each row starts in its "not installed" shape.
    for (ExternalLinterKind kind : ExternalLinterKinds::allCases) {
        Row row;
        row.holder = new QWidget(this);
        auto* holderLayout = new QVBoxLayout(row.holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        m_rows.insert(kind, row);
        column->addWidget(row.holder);
        rebuild(kind);
    }
    auto* again = new QHBoxLayout;
    m_lookAgain = new QPushButton(u"Look Again"_s, this);
    m_lookAgain->setFont(RuleSheetParts::scaled(this, 0.85));
    // Without this, Return pressed elsewhere in a dialog could set off a search.
    m_lookAgain->setAutoDefault(false);
    again->addWidget(m_lookAgain);
    again->addStretch(1);
    column->addLayout(again);
    connect(m_lookAgain, &QPushButton::clicked, this, [this] { locate(); });
}

void ExternalLintersSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    locate();
}

void ExternalLintersSection::locate() {
    const LiveDesktop running;
    // Falls back to the running desktop when the access names none. Both candidates outlive the
    // reference, which is used in this method alone.
    const DesktopServices& desktop = m_access.desktop ? *m_access.desktop : running;
    const std::optional<QString> path = desktop.programSearchPath();
    const QString home = desktop.homeFolder();
    QMap<ExternalLinterKind, QString> found;
    for (ExternalLinterKind kind : ExternalLinterKinds::allCases)
        if (auto at = ExternalLinters::locate(kind, path, home)) found.insert(kind, *at);
    // Replaced as a whole, so a linter that has gone since the last search drops out. The rows
    // read this map and must be rebuilt after it.
    m_found = std::move(found);
    for (ExternalLinterKind kind : ExternalLinterKinds::allCases)
        rebuild(kind);
}

void ExternalLintersSection::refresh() {
    const CodeAnalysisSettings settings = m_access.load();
    for (ExternalLinterKind kind : ExternalLinterKinds::allCases) {
        QCheckBox* box = m_rows[kind].toggle;
        // The row of a missing linter has no switch to update; its stored value stays as it is.
        if (!box) continue;
        // Setting the box would otherwise emit toggled and save the settings just read.
        const QSignalBlocker quiet(box);
        box->setChecked(settings.isEnabled(ExternalLinterKinds::rawValue(kind)));
    }
}

void ExternalLintersSection::rebuild(ExternalLinterKind kind) {
    Row& row = m_rows[kind];
    const auto at = m_found.constFind(kind);
    const bool installed = at != m_found.constEnd();
    // Rebuilt only when the row changes shape or place, so a search that finds the same keeps the
    // focus where it was.
    if (row.content && (row.toggle != nullptr) == installed &&
        (!installed || row.path->text() == QDir::toNativeSeparators(*at))) {
        // The kept row still reads its switch again. Sqlfluff found twice at /usr/bin/sqlfluff
        // ends here; found next at /usr/local/bin/sqlfluff, it gets a new row, as it does when it
        // disappears.
        refresh();
        return;
    }
    if (row.content) {
        // Hidden at once, because deleteLater waits for the event loop and the old content would
        // show beside the new until then.
        row.content->hide();
        row.content->deleteLater();
    }
    // Keeps the holder and nulls the other pointers, so none is left pointing at a widget about to
    // be deleted.
    row = Row{row.holder};
    row.content = new QWidget(row.holder);
    row.holder->layout()->addWidget(row.content);
    auto* line = new QHBoxLayout(row.content);
    line->setContentsMargins(0, 0, 0, 0);
    const QString title = ExternalLinterKinds::title(kind);
    if (installed) {
        row.toggle = new QCheckBox(title, row.content);
        // Set before the signal is connected, so building the row saves nothing.
        row.toggle->setChecked(m_access.load().isEnabled(ExternalLinterKinds::rawValue(kind)));
        row.path = linterQuietLabel(QDir::toNativeSeparators(*at), RuleSheetParts::monospaced(this, 0.85),
                                    row.content);
        row.path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(row.toggle);
        line->addWidget(row.path);
        line->addStretch(1);
        connect(row.toggle, &QCheckBox::toggled, this, [this, kind](bool on) { switchLinter(kind, on); });
    } else {
        line->addWidget(new QLabel(title, row.content));
        line->addWidget(linterQuietLabel(u"Not installed. Install with"_s, font(), row.content));
        const QString hint = ExternalLinterKinds::installHint(kind);
        row.install = new QLabel(hint, row.content);
        row.install->setTextFormat(Qt::PlainText);
        row.install->setFont(RuleSheetParts::monospaced(this, 0.95));
        row.install->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(row.install);
        row.copy = new QToolButton(row.content);
        row.copy->setAutoRaise(true);
        row.copy->setIcon(SettingsGlyphs::copy(palette()));
        row.copy->setToolTip(u"Copy the install command"_s);
        row.copy->setAccessibleName(u"Copy the install command"_s);
        line->addWidget(row.copy);
        line->addStretch(1);
        connect(row.copy, &QToolButton::clicked, this, [hint] { QApplication::clipboard()->setText(hint); });
    }
}

// Loads the settings anew and changes one entry, so the save carries the other settings as they
// stand now. The switches are read back before the signal goes out.
void ExternalLintersSection::switchLinter(ExternalLinterKind kind, bool on) {
    CodeAnalysisSettings settings = m_access.load();
    settings.externalLinters.insert(ExternalLinterKinds::rawValue(kind), on);
    m_access.save(settings, window());
    refresh();
    Q_EMIT settingsSaved();
}

// Null when the row has the other shape. This and the three getters below return widgets that last
// until the row is next rebuilt, so ask again after a search.
QCheckBox* ExternalLintersSection::toggle(ExternalLinterKind kind) const {
    return m_rows.value(kind).toggle;
}

QLabel* ExternalLintersSection::pathLabel(ExternalLinterKind kind) const {
    return m_rows.value(kind).path;
}

QLabel* ExternalLintersSection::installLabel(ExternalLinterKind kind) const {
    return m_rows.value(kind).install;
}

QToolButton* ExternalLintersSection::copyButton(ExternalLinterKind kind) const {
    return m_rows.value(kind).copy;
}

} // namespace orvek
