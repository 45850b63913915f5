/*
 * Shows the profiles of the store in a list, the rules of the selected one in a column of
 * controls, and a sample formatted with them. Control flows in a circle: a control or list row
 * calls the store, the store signals, and showOptions and rebuildList fill the widgets from it
 * again. The widgets hold no settings of their own; the pane itself remembers just a rename in
 * progress, by profile id and draft name. Signals are blocked while widgets are filled, or showing
 * a profile would count as editing it.
 */
#include "StudioUI/Settings/FormattingProfilesPane.h"

#include "AppLogic/Settings/FormatProfileStore.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "SQLKit/Format/SQLFormatter.h"
#include "StudioUI/Settings/SettingsText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The profile's id sits under this role. Section titles and the hint row have none and read back
// as an empty string, which is how they are told from profiles.
constexpr int profileIDRole = Qt::UserRole;

// The desktop theme's icon, else the drawing bundled with the application.
QIcon profileIcon(const QString& themeName, const QIcon& bundled) {
    return QIcon::hasThemeIcon(themeName) ? QIcon::fromTheme(themeName) : bundled;
}

QToolButton* profileButton(const QIcon& icon, const QString& help, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon);
    button->setText(help);
    button->setToolTip(help);
    // The button shows an icon, so the help text also serves as the name a screen reader speaks.
    button->setAccessibleName(help);
    return button;
}

// A picker as narrow as the column: its longest title would otherwise widen the whole form.
void fitToColumn(QComboBox* menu) {
    menu->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    menu->setMinimumContentsLength(8);
}

QCheckBox* ruleSwitch(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    return box;
}

// The first two titles are written in the case they stand for, so they are not translated.
QString keywordCaseTitle(KeywordCase value) {
    switch (value) {
    case KeywordCase::upper:
        return u"UPPER"_s;
    case KeywordCase::lower:
        return u"lower"_s;
    case KeywordCase::preserve:
        return QObject::tr("As typed");
    }
    // Reached for a number outside the enum; the menu entry would then be blank.
    return {};
}

QTreeWidgetItem* profileSection(QTreeWidget* list, const QString& title) {
    auto* item = new QTreeWidgetItem(list, {title});
    // Enabled but not selectable: the title is not greyed out, yet can't be highlighted like a
    // profile.
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
    item->setExpanded(true);
    return item;
}

} // namespace

QString FormattingProfilesPane::sample() {
    // A CTE, a query with joins and conditions, an insert and an update: every rule shows somewhere.
    const QStringList lines{
        u"with recent as (select CustomerId, max(OrderDate) as LastOrder from dbo.Orders group by "
        u"CustomerId)"_s,
        u"select c.City, count(*) as Orders, sum(o.Total) as Revenue from dbo.Orders o join "
        u"dbo.Customers c on c.Id = o.CustomerId and c.Active = 1 left join recent r on r.CustomerId = "
        u"c.Id where o.Status = N'Shipped' and o.Total > 100 or o.Rush = 1 group by c.City order by "
        u"Revenue desc;"_s,
        u"insert into dbo.Log (Message, At) values (N'done', sysdatetime());"_s,
        u"update dbo.Orders set Status = N'Closed', ClosedAt = getdate() where Id = @id"_s,
    };
    return lines.join(u'\n');
}

QString FormattingProfilesPane::preview(const FormatOptions& options) {
    const QString text = sample();
    // When the formatter returns nothing, the sample appears unformatted rather than leaving the
    // preview empty.
    return SQLFormatter::format(text, options).value_or(text);
}

FormattingProfilesPane::FormattingProfilesPane(FormatProfileStore& store, std::function<void()> onImport,
                                               std::function<void(const QString&)> onExport, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_onImport(std::move(onImport))
    , m_onExport(std::move(onExport)) {
    // The two columns have fixed widths and stretch 0, so the preview with stretch 1 takes all the
    // width a larger window gives. All three must exist before showOptions runs at the end, since
    // it touches widgets in each of them.
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(14);
    layout->addWidget(makeProfileColumn(), 0);
    layout->addWidget(makeRulesColumn(), 0);

    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(u"formatPreview"_s);
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_preview->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_preview->setAccessibleName(tr("Formatted sample"));
    m_preview->document()->setDocumentMargin(10);
    layout->addWidget(m_preview, 1);

    // Any change of the profiles (an edit of the selected one included) or of the choice shows anew.
    connect(&m_store, &FormatProfileStore::customChanged, this, [this] {
        rebuildList();
        showOptions();
    });
    // A choice may come from the list itself: its rows stay, only the current one follows.
    connect(&m_store, &FormatProfileStore::selectedIDChanged, this, [this] {
        if (QTreeWidgetItem* selected = row(m_store.selectedID())) {
            // Otherwise moving the current row would report a choice back to the list's own
            // handler while the store is still announcing this one.
            const QSignalBlocker blocker(m_list);
            m_list->setCurrentItem(selected);
        }
        showOptions();
    });
    rebuildList();
    showOptions();
}

QWidget* FormattingProfilesPane::makeProfileColumn() {
    auto* column = new QWidget(this);
    column->setFixedWidth(210);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_list = new QTreeWidget(column);
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setIndentation(12);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAccessibleName(tr("Formatting profiles"));
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // A cleared selection, or a section title, changes nothing.
        if (!item) return;
        const QString id = item->data(0, profileIDRole).toString();
        // Selecting the profile that is already selected would make the store work for nothing; an
        // empty id belongs to a row that is no profile.
        if (!id.isEmpty() && id != m_store.selectedID()) m_store.select(id);
    });
    layout->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    const QColor ink = palette().color(QPalette::ButtonText);
    m_duplicate = profileButton(profileIcon(u"edit-copy"_s, ExplorerIcons::icon(u"square.stack"_s, ink)),
                                tr("Duplicate"), column);
    m_rename = profileButton(profileIcon(u"edit-rename"_s, ExplorerIcons::icon(u"pencil"_s, ink)),
                             tr("Rename"), column);
    m_delete = profileButton(profileIcon(u"edit-delete"_s, style()->standardIcon(QStyle::SP_TrashIcon)),
                             tr("Delete"), column);
    // Works for built-in profiles too, unlike renaming and deleting.
    connect(m_duplicate, &QToolButton::clicked, this, [this] { m_store.duplicate(m_store.selectedID()); });
    connect(m_rename, &QToolButton::clicked, this, &FormattingProfilesPane::beginRename);
    connect(m_delete, &QToolButton::clicked, this, [this] {
        const FormatProfile selected = m_store.selected();
        // Checked here as well as through the disabled button, so a built-in stays even if the
        // click arrives. The profile was copied above, so its id stays valid while the store
        // removes the original.
        if (!selected.isBuiltIn()) m_store.remove(selected.id);
    });
    auto* files =
        profileButton(ExplorerIcons::icon(u"ellipsis"_s, ink), tr("Import or export a profile"), column);
    files->setPopupMode(QToolButton::InstantPopup);
    m_fileMenu = new QMenu(files);
    QAction* importing = m_fileMenu->addAction(tr("Import Profile\u2026"));
    // Gets its text in showOptions, which puts the selected profile's name in it and finds the
    // action by its object name.
    QAction* exporting = m_fileMenu->addAction(QString());
    exporting->setObjectName(u"exportProfile"_s);
    connect(importing, &QAction::triggered, this, [this] {
        if (m_onImport) m_onImport();
    });
    connect(exporting, &QAction::triggered, this, [this] {
        // The id is read when the action is triggered, so it is that of the profile selected then,
        // not when the menu was made.
        if (m_onExport) m_onExport(m_store.selectedID());
    });
    files->setMenu(m_fileMenu);
    buttons->addWidget(m_duplicate);
    buttons->addWidget(m_rename);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(files);
    layout->addLayout(buttons);
    return column;
}

// Each control writes one option through the store and leaves the other widgets alone; they follow
// when the store signals. Controls for layout rules and tabs go through editRules, while keyword
// case, indent width and line width are plain options and call the store directly.
QWidget* FormattingProfilesPane::makeRulesColumn() {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    m_builtInNote =
        SettingsText::help(tr("Built-in styles don't change: editing one saves your own copy."), content);
    layout->addWidget(m_builtInNote);

    auto* spacing = new QGroupBox(tr("Case and spacing"), content);
    auto* spacingForm = new QFormLayout(spacing);
    m_keywords = new QComboBox(spacing);
    fitToColumn(m_keywords);
    for (KeywordCase value : allKeywordCases)
        m_keywords->addItem(keywordCaseTitle(value), int(value));
    // This signal comes from the user's choices, not from setCurrentIndex. The handler reads the
    // value from the item's data, so the order of the entries can change freely.
    connect(m_keywords, &QComboBox::activated, this, [this](int index) {
        const auto value = KeywordCase(m_keywords->itemData(index).toInt());
        // Choosing the shown value again is no edit, and makes no copy of a built-in.
        if (value == m_store.options().keywordCase) return;
        m_store.edit([value](FormatOptions& o) { o.keywordCase = value; });
    });
    spacingForm->addRow(tr("Keywords"), m_keywords);
    m_tabs = ruleSwitch(tr("Indent with tabs"), spacing);
    // A check box emits toggled for setChecked too, so showOptions has to block this box while it
    // sets it. The same holds for the other switches below.
    connect(m_tabs, &QCheckBox::toggled, this,
            [this](bool on) { editRules([on](FormatRules& r) { r.useTabs = on; }); });
    spacingForm->addRow(m_tabs);
    // Each step is one edit; typed digits count once the field is left or Return pressed.
    m_indent = new QSpinBox(spacing);
    m_indent->setRange(1, 8);
    m_indent->setPrefix(tr("Indent: "));
    m_indent->setSuffix(tr(" spaces"));
    m_indent->setKeyboardTracking(false);
    connect(m_indent, &QSpinBox::valueChanged, this,
            [this](int value) { m_store.edit([value](FormatOptions& o) { o.indentWidth = value; }); });
    spacingForm->addRow(m_indent);
    m_width = new QSpinBox(spacing);
    m_width->setRange(40, 200);
    // The arrows move by ten and stop at the ends: from 195 one step up gives 200. A typed 87 is
    // kept as it is.
    m_width->setSingleStep(10);
    m_width->setPrefix(tr("Line width: "));
    m_width->setKeyboardTracking(false);
    connect(m_width, &QSpinBox::valueChanged, this,
            [this](int value) { m_store.edit([value](FormatOptions& o) { o.maxLineWidth = value; }); });
    spacingForm->addRow(m_width);
    layout->addWidget(spacing);

    auto* layoutBox = new QGroupBox(tr("Layout"), content);
    auto* layoutBoxLayout = new QVBoxLayout(layoutBox);
    // Stands outside the group below, which is disabled while this is on; inside it, the switch
    // could not be turned off again.
    m_river = ruleSwitch(tr("Right-align clause keywords (river)"), layoutBox);
    connect(m_river, &QCheckBox::toggled, this,
            [this](bool on) { editRules([on](FormatRules& r) { r.riverAlignment = on; }); });
    layoutBoxLayout->addWidget(m_river);
    // The river lays these out its own way: they keep their values, unchangeable while it is on.
    m_layoutGroup = new QWidget(layoutBox);
    // The seven controls of this form share one parent, so a single setEnabled on it covers them
    // all. A new layout rule that the river overrides belongs in here too.
    auto* group = new QFormLayout(m_layoutGroup);
    group->setContentsMargins(0, 0, 0, 0);
    m_lists = new QComboBox(m_layoutGroup);
    fitToColumn(m_lists);
    for (FormatRules::ListLayout value : FormatRules::allListLayouts)
        m_lists->addItem(title(value), int(value));
    connect(m_lists, &QComboBox::activated, this, [this](int index) {
        const auto value = FormatRules::ListLayout(m_lists->itemData(index).toInt());
        // Compared with the effective rules, so choosing the shown entry again does not store
        // rules in a profile that has none of its own.
        if (value == m_store.options().rules().lists) return;
        editRules([value](FormatRules& r) { r.lists = value; });
    });
    group->addRow(tr("Lists"), m_lists);
    m_leadingCommas = ruleSwitch(tr("Commas at the start of lines"), m_layoutGroup);
    connect(m_leadingCommas, &QCheckBox::toggled, this,
            [this](bool on) { editRules([on](FormatRules& r) { r.leadingCommas = on; }); });
    group->addRow(m_leadingCommas);
    m_singleItem = ruleSwitch(tr("Keep a single item on the keyword's line"), m_layoutGroup);
    connect(m_singleItem, &QCheckBox::toggled, this,
            [this](bool on) { editRules([on](FormatRules& r) { r.singleItemOnKeywordLine = on; }); });
    group->addRow(m_singleItem);
    m_conditions = new QComboBox(m_layoutGroup);
    fitToColumn(m_conditions);
    for (FormatRules::ConditionLayout value : FormatRules::allConditionLayouts)
        m_conditions->addItem(title(value), int(value));
    connect(m_conditions, &QComboBox::activated, this, [this](int index) {
        const auto value = FormatRules::ConditionLayout(m_conditions->itemData(index).toInt());
        // The same check as for the lists: no change, no edit.
        if (value == m_store.options().rules().conditions) return;
        editRules([value](FormatRules& r) { r.conditions = value; });
    });
    group->addRow(tr("WHERE / HAVING"), m_conditions);
    m_indentJoins = ruleSwitch(tr("Indent JOIN under FROM"), m_layoutGroup);
    connect(m_indentJoins, &QCheckBox::toggled, this,
            [this](bool on) { editRules([on](FormatRules& r) { r.indentJoins = on; }); });
    group->addRow(m_indentJoins);
    m_onNewLine = ruleSwitch(tr("ON on its own line"), m_layoutGroup);
    connect(m_onNewLine, &QCheckBox::toggled, this,
            [this](bool on) { editRules([on](FormatRules& r) { r.onOnNewLine = on; }); });
    group->addRow(m_onNewLine);
    m_clauseBody = ruleSwitch(tr("FROM / INTO / VALUES target on the next line"), m_layoutGroup);
    connect(m_clauseBody, &QCheckBox::toggled, this,
            [this](bool on) { editRules([on](FormatRules& r) { r.clauseBodyOnNewLine = on; }); });
    group->addRow(m_clauseBody);
    layoutBoxLayout->addWidget(m_layoutGroup);
    layout->addWidget(layoutBox);

    layout->addWidget(SettingsText::help(tr("Ctrl+Shift+F formats the selection, or the statement under the "
                                            "cursor, with the profile chosen here. Formatting never changes "
                                            "what the SQL does."),
                                         content));
    layout->addStretch(1);

    // Taller than the tab on small fonts: the column scrolls on its own.
    auto* scroll = new QScrollArea(this);
    // The content grows to the width of the scroll area, so the group boxes fill the column.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes over the content, which was made without a parent. The width below
    // comes from the content's size hint, so all the rows must be in place by now. With a hint of
    // 340 and a scroll bar of 14 the column is 354 wide; with a hint of 260 the floor of 300
    // applies and it is 314.
    scroll->setWidget(content);
    // Wide enough for the longest switch, "FROM / INTO / VALUES target on the next line", in
    // the group's frame: the column never scrolls sideways.
    scroll->setFixedWidth(std::max(300, content->minimumSizeHint().width()) +
                          scroll->verticalScrollBar()->sizeHint().width());
    return scroll;
}

// Reads the rules, applies the one change and puts the whole set back, so switching on leading
// commas keeps the others as shown. The change is captured by reference, so the store must run the
// callback before edit returns.
void FormattingProfilesPane::editRules(const std::function<void(FormatRules&)>& change) {
    // The first layout change of a profile without rules of its own stores all of them.
    m_store.edit([&change](FormatOptions& o) {
        FormatRules r = o.rules();
        change(r);
        o.setRules(r);
    });
}

void FormattingProfilesPane::beginRename() {
    const FormatProfile selected = m_store.selected();
    if (selected.isBuiltIn()) return;
    // Both fields are set before the list is rebuilt, since rebuildList puts the editor in the row
    // with this id and fills it with the draft. The focus can be set only afterwards, when the
    // editor exists.
    m_renaming = selected.id;
    m_draftName = selected.name;
    rebuildList();
    if (QLineEdit* field = renameField()) {
        field->setFocus();
        field->selectAll();
    }
}

// Ends the rename and hands the draft to the store. The id is copied and the member cleared first,
// so a rebuild caused by the store's own signal already shows a plain row instead of the editor.
void FormattingProfilesPane::commitRename() {
    const QString id = m_renaming;
    m_renaming.clear();
    m_store.rename(id, m_draftName); // trims, ignores a blank name, makes a taken one unique
    // Needed even if the store signals nothing: with a blank name the profile stays as it was, but
    // the editor still has to go.
    rebuildList();
}

// Looks through the children of both sections and returns null for an unknown id. Don't pass an
// empty id: the hint under "My profiles" has none either and would match.
QTreeWidgetItem* FormattingProfilesPane::row(const QString& id) const {
    for (int s = 0; s < m_list->topLevelItemCount(); ++s) {
        QTreeWidgetItem* section = m_list->topLevelItem(s);
        for (int i = 0; i < section->childCount(); ++i)
            if (section->child(i)->data(0, profileIDRole).toString() == id) return section->child(i);
    }
    return nullptr;
}

QLineEdit* FormattingProfilesPane::renameField() const {
    // The empty id is ruled out before the search, as it stands for no rename in progress.
    QTreeWidgetItem* item = m_renaming.isEmpty() ? nullptr : row(m_renaming);
    return item ? qobject_cast<QLineEdit*>(m_list->itemWidget(item, 0)) : nullptr;
}

// Builds all rows again from the store. Clearing deletes the items and the name editor with them,
// so a rename survives through the id and draft kept in the pane.
void FormattingProfilesPane::rebuildList() {
    // Clearing and refilling move the current item, which must not reach the handler as a choice
    // of the user.
    const QSignalBlocker blocker(m_list);
    m_list->clear();
    if (!m_renaming.isEmpty() && !m_store.profile(m_renaming)) m_renaming.clear(); // deleted meanwhile
    QTreeWidgetItem* builtIns = profileSection(m_list, tr("Built-in"));
    for (const FormatProfile& profile : FormatProfile::builtIns()) {
        auto* item = new QTreeWidgetItem(builtIns, {profile.name});
        item->setData(0, profileIDRole, profile.id);
    }
    QTreeWidgetItem* own = profileSection(m_list, tr("My profiles"));
    // The hint fills the section while there are no profiles of one's own. It carries no id and
    // can't be selected.
    if (m_store.custom().isEmpty()) {
        auto* note = new QTreeWidgetItem(own, {tr("Change any setting to save your own.")});
        note->setFlags(Qt::ItemIsEnabled);
        QFont font = note->font(0);
        font.setPointSizeF(font.pointSizeF() * 0.85);
        note->setFont(0, font);
        note->setForeground(0, m_list->palette().brush(QPalette::PlaceholderText));
    }
    for (const FormatProfile& profile : m_store.custom()) {
        auto* item = new QTreeWidgetItem(own, {profile.name});
        item->setData(0, profileIDRole, profile.id);
        if (profile.id != m_renaming) continue;
        // Starts from the draft, not the stored name. If "Compact" has been typed over to "Compact
        // 2" and another profile changes, the rebuilt field still reads "Compact 2".
        auto* field = new QLineEdit(m_draftName);
        field->setPlaceholderText(tr("Name"));
        field->setAccessibleName(tr("Profile name"));
        // Each typed letter goes to the draft at once, because the field may be deleted by a
        // rebuild at any time before Return.
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { m_draftName = text; });
        // Queued: committing rebuilds the list, and with it deletes this field.
        connect(field, &QLineEdit::returnPressed, this, &FormattingProfilesPane::commitRename,
                Qt::QueuedConnection);
        // The list owns the field from here on and deletes it with the row.
        m_list->setItemWidget(item, 0, field);
    }
    m_list->expandAll();
    // Done last, when all rows exist. If the selected id has no row, the list is left as it is.
    if (QTreeWidgetItem* selected = row(m_store.selectedID())) m_list->setCurrentItem(selected);
}

// Copies the selected profile into the controls and formats the sample with it. It writes nothing
// to the store, so it can run after any change.
void FormattingProfilesPane::showOptions() {
    const FormatProfile selected = m_store.selected();
    // Refers into the local copy above, so it stays valid to the end of the method.
    const FormatOptions& options = selected.options;
    const FormatRules rules = options.rules();
    const bool builtIn = selected.isBuiltIn();

    // Duplicate and export stay available for built-ins.
    m_rename->setEnabled(!builtIn);
    m_delete->setEnabled(!builtIn);
    if (QAction* exporting = m_fileMenu->findChild<QAction*>(u"exportProfile"_s))
        exporting->setText(tr("Export \u201C%1\u201D\u2026").arg(selected.name));
    m_builtInNote->setVisible(builtIn);

    // Held to the end of the method. Going from a profile with indent 4 to one with 2 makes the
    // spin box emit valueChanged(2), which would be stored as an edit and, on a built-in, make a
    // copy. A new control that edits the store needs its blocker here too.
    const QSignalBlocker b1(m_keywords), b2(m_tabs), b3(m_indent), b4(m_width), b5(m_river), b6(m_lists),
        b7(m_leadingCommas), b8(m_singleItem), b9(m_conditions), b10(m_indentJoins), b11(m_onNewLine),
        b12(m_clauseBody);
    // Found by value, not position; a value missing from the menu gives -1 and leaves it without a
    // choice.
    m_keywords->setCurrentIndex(m_keywords->findData(int(options.keywordCase)));
    m_tabs->setChecked(rules.useTabs);
    // The spin box limits what it shows: a profile with indent 12 appears as 8. The profile itself
    // keeps 12, since the signal is blocked, and the preview uses 12.
    m_indent->setValue(options.indentWidth);
    // With tabs on, the width stays visible and stored but can't be changed.
    m_indent->setEnabled(!rules.useTabs);
    m_width->setValue(options.maxLineWidth);
    m_river->setChecked(rules.riverAlignment);
    // The controls in the group are still filled below, so they show the kept values while
    // disabled.
    m_layoutGroup->setEnabled(!rules.riverAlignment);
    m_lists->setCurrentIndex(m_lists->findData(int(rules.lists)));
    m_leadingCommas->setChecked(rules.leadingCommas);
    m_singleItem->setChecked(rules.singleItemOnKeywordLine);
    m_conditions->setCurrentIndex(m_conditions->findData(int(rules.conditions)));
    m_indentJoins->setChecked(rules.indentJoins);
    m_onNewLine->setChecked(rules.onOnNewLine);
    m_clauseBody->setChecked(rules.clauseBodyOnNewLine);

    const QString formatted = preview(options);
    // Setting the text moves the cursor and scroll position back to the start, so an edit that
    // leaves the sample unchanged leaves the view alone.
    if (m_preview->toPlainText() != formatted) m_preview->setPlainText(formatted);
}

} // namespace orvek
