/*
 * Draws a documentation card in two stages: a busy bar at construction, then either the sections
 * of the loaded object or one message. The first show event starts the load, and its answer moves
 * the state out of loading and has the content rebuilt. A short-lived builder adds the sections to
 * the content widget and notes their texts and tooltips as it goes. Those notes end up in the
 * content widget's dynamic properties "lines" and "tips", where the public readers find them. The
 * width is fixed, so every rebuild has only the height to measure.
 */
#include "StudioUI/Tools/QuickDocView.h"

#include "OrvekUI/Style/SymbolLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// What one card shows, built section by section; the texts are kept for the card's readers.
struct QuickDocCardBuilder {
    // Parent of the labels made here. The two lists below belong to the caller, so a builder must
    // not outlive them.
    QWidget* parent;
    QStringList& lines;
    QStringList& tips;

    // Makes a label but neither places it nor adds its text to `lines`: the callers do both, since
    // a grid row joins several labels into one line. A dimmed label takes its colour from a
    // palette role and so follows the theme.
    QLabel* text(const QString& value, bool selectable = false, bool dimmed = false, qreal scale = 1.0) {
        auto* label = new QLabel(parent);
        // Server names and descriptions are plain text, never markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(value);
        label->setWordWrap(true);
        if (selectable)
            label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        if (dimmed) label->setForegroundRole(QPalette::PlaceholderText);
        if (scale != 1.0) {
            QFont f = label->font();
            // Relative to the label's own font: 10 points at a scale of 0.85 give 8.5.
            f.setPointSizeF(f.pointSizeF() * scale);
            label->setFont(f);
        }
        return label;
    }
    static void monospace(QLabel* label) {
        QFont f = label->font();
        f.setFamily(u"DejaVu Sans Mono"_s);
        // The hint steers Qt to another fixed-width font where this family isn't installed.
        f.setStyleHint(QFont::Monospace);
        label->setFont(f);
    }
    // Unlike text(), this records its line itself, so callers only place the label.
    QLabel* heading(const QString& value) {
        QLabel* label = text(value, false, true, 0.85);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        label->setContentsMargins(0, 4, 0, 0);
        lines << value;
        return label;
    }
    // A monospaced line of a section, kept for the readers.
    void codeLine(QVBoxLayout* column, const QString& value, qreal scale) {
        QLabel* l = text(value, false, false, scale);
        monospace(l);
        column->addWidget(l);
        lines << value;
    }

    void addTitle(QVBoxLayout* column, const ObjectLookup& lookup);
    void addFacts(QVBoxLayout* column, const ObjectLookup& lookup);
    void addColumns(QVBoxLayout* column, const TableDetail& table);
    QWidget* columnMarks(bool primary, const QString* reference, QStringList& markTexts);
    void addMark(QHBoxLayout* row, const QString& symbol, const QString& name, const QColor& colour,
                 const QString& tip);
    void addIndexes(QVBoxLayout* column, const TableDetail& table);
    void addForeignKeys(QVBoxLayout* column, const TableDetail& table);
    void addParameters(QVBoxLayout* column, const std::vector<ParameterDetail>& parameters);
    void addDefinition(QVBoxLayout* column, const QuickDoc& doc);
};

constexpr qreal captionScale = 0.85;
constexpr qreal calloutScale = 0.95;

// The name, its kind (and what it belongs to) and the description.
void QuickDocCardBuilder::addTitle(QVBoxLayout* column, const ObjectLookup& lookup) {
    auto* title = new QVBoxLayout;
    title->setSpacing(2);
    const QString name = lookup.object.qualifiedName();
    QLabel* headline = text(name, true, false, 1.15);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    headline->setObjectName(u"quickDocTitle"_s);
    title->addWidget(headline);
    lines << name;
    QString kind = QuickDocView::typeName(lookup.typeCode);
    // A parent without a schema is shown under dbo: type code TR with the parent Orders reads
    // "Trigger on dbo.Orders".
    if (lookup.parentName)
        kind += u" on "_s + lookup.parentSchema.value_or(u"dbo"_s) + u"."_s + *lookup.parentName;
    title->addWidget(text(kind, false, true));
    lines << kind;
    column->addLayout(title);

    if (lookup.description && !lookup.description->isEmpty()) {
        column->addWidget(text(*lookup.description, true));
        lines << *lookup.description;
    }
}

// A fact the lookup doesn't have takes no row, and without any fact no grid is added. The row
// count is grouped by the default locale, 1204 as "1,204" in US English, while the dates are shown
// just as they arrive.
void QuickDocCardBuilder::addFacts(QVBoxLayout* column, const ObjectLookup& lookup) {
    std::vector<std::pair<QString, QString>> facts;
    if (lookup.rowCount) facts.emplace_back(u"Rows"_s, QLocale().toString(qlonglong(*lookup.rowCount)));
    if (lookup.created) facts.emplace_back(u"Created"_s, *lookup.created);
    if (lookup.modified) facts.emplace_back(u"Modified"_s, *lookup.modified);
    if (lookup.baseObject) facts.emplace_back(u"Synonym for"_s, *lookup.baseObject);
    if (facts.empty()) return;
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    int row = 0;
    for (const auto& [label, value] : facts) {
        grid->addWidget(text(label, false, true, captionScale), row, 0, Qt::AlignLeft | Qt::AlignTop);
        QLabel* cell = text(value, true, false, captionScale);
        // Dates and counts stay on one line; a wrapped cell here would be cut by the grid's row.
        cell->setWordWrap(false);
        grid->addWidget(cell, row, 1, Qt::AlignLeft | Qt::AlignTop);
        lines << label + u'\t' + value;
        ++row;
    }
    // Spare width goes to the values, so they start right after the labels.
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
}

// A row per column: its key marks, name, type and nullability.
void QuickDocCardBuilder::addColumns(QVBoxLayout* column, const TableDetail& table) {
    // Key membership is gathered by name before the rows are built. Names are compared exactly,
    // case included, here and in the foreign key map below.
    QSet<QString> primary;
    if (table.primaryKey)
        for (const KeyColumn& c : table.primaryKey->columns)
            primary.insert(c.name);
    // A column in several foreign keys names the first one's table.
    std::map<QString, QString> references;
    // Every column of a composite key gets an entry, and try_emplace leaves an existing one alone.
    // If CustomerId points first to dbo.Customers and in a later key to crm.People, its mark says
    // dbo.Customers.
    for (const ForeignKeyDetail& fk : table.foreignKeys)
        for (const QString& c : fk.columns)
            references.try_emplace(c, fk.refSchema + u'.' + fk.refTable);

    column->addWidget(heading(u"Columns"_s));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    int row = 0;
    for (const ColumnDetail& c : table.columns) {
        QStringList markTexts;
        const auto target = references.find(c.name);
        // The pointer leads into `references`, which no longer changes while the rows are built.
        // Null means that the column is in no foreign key.
        QWidget* marks = columnMarks(primary.contains(c.name),
                                     target != references.end() ? &target->second : nullptr, markTexts);
        grid->addWidget(marks, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        QLabel* columnName = text(c.name, false, false, calloutScale);
        monospace(columnName);
        grid->addWidget(columnName, row, 1, Qt::AlignLeft);
        const QString type = c.type + (c.isIdentity ? u" identity"_s : QString());
        QLabel* typeLabel = text(type, false, true, calloutScale);
        monospace(typeLabel);
        grid->addWidget(typeLabel, row, 2, Qt::AlignLeft);
        const QString nullity = c.isNullable ? u"null"_s : u"not null"_s;
        grid->addWidget(text(nullity, false, true, captionScale), row, 3, Qt::AlignLeft);
        // A primary key column gives "PK", "Id", "int identity" and "not null", parted by tabs.
        // Without marks the first cell is empty and the line starts with a tab, so the other cells
        // keep their places.
        lines << markTexts.join(u' ') + u'\t' + c.name + u'\t' + type + u'\t' + nullity;
        ++row;
    }
    grid->setColumnStretch(3, 1);
    column->addLayout(grid);
}

// The key and link marks of one column, with their tooltips; `markTexts` gets "PK" and "FK".
QWidget* QuickDocCardBuilder::columnMarks(bool primary, const QString* reference, QStringList& markTexts) {
    auto* marks = new QWidget(parent);
    // The same width for no, one or two marks, so the names start at the same place on every row.
    marks->setFixedWidth(30);
    auto* markRow = new QHBoxLayout(marks);
    markRow->setContentsMargins(0, 0, 0, 0);
    markRow->setSpacing(3);
    if (primary) {
        addMark(markRow, u"key.fill"_s, u"primaryKeyMark"_s, QColor(0xD4, 0xA0, 0x17), u"Primary key"_s);
        markTexts << u"PK"_s;
    }
    if (reference) {
        addMark(markRow, u"link"_s, u"foreignKeyMark"_s, QColor(0x2F, 0x7D, 0xE1),
                u"Foreign key to "_s + *reference);
        markTexts << u"FK"_s;
    }
    // Takes up the rest of the fixed width and keeps the marks together at the left.
    markRow->addStretch(1);
    return marks;
}

void QuickDocCardBuilder::addMark(QHBoxLayout* row, const QString& symbol, const QString& name,
                                  const QColor& colour, const QString& tip) {
    auto* mark = new SymbolLabel(symbol, QString(), row->parentWidget());
    mark->setObjectName(name);
    QPalette p = mark->palette();
    // Set on this mark's own palette, so no other widget changes colour.
    p.setColor(QPalette::WindowText, colour);
    mark->setPalette(p);
    mark->setToolTip(tip);
    row->addWidget(mark);
    tips << mark->toolTip();
}

// The primary key, the unique keys and the indexes, a line each.
void QuickDocCardBuilder::addIndexes(QVBoxLayout* column, const TableDetail& table) {
    QStringList keys;
    // Gives, for example, "PK clustered  PK_Lines  (OrderId, LineNo)". The columns stand in the
    // order the key lists them; the word clustered is left out for other keys.
    const auto keyLine = [](const QString& kind, bool clustered, const QString& name,
                            const std::vector<KeyColumn>& columns) {
        QStringList names;
        for (const KeyColumn& c : columns)
            names << c.name;
        return kind + (clustered ? u" clustered"_s : QString()) + u"  "_s + name + u"  ("_s +
               names.join(u", "_s) + u")"_s;
    };
    if (table.primaryKey)
        keys << keyLine(u"PK"_s, table.primaryKey->isClustered, table.primaryKey->name,
                        table.primaryKey->columns);
    for (const KeyDetail& u : table.uniques)
        keys << keyLine(u"UQ"_s, u.isClustered, u.name, u.columns);
    for (const IndexDetail& i : table.indexes)
        keys << keyLine(i.isUnique ? u"UQ IX"_s : u"IX"_s, i.isClustered, i.name, i.columns);
    // The heading waits until the lines are known, so a table without keys and indexes gets no
    // empty section.
    if (keys.isEmpty()) return;
    column->addWidget(heading(u"Indexes"_s));
    for (const QString& k : keys)
        codeLine(column, k, captionScale);
}

void QuickDocCardBuilder::addForeignKeys(QVBoxLayout* column, const TableDetail& table) {
    if (table.foreignKeys.empty()) return;
    column->addWidget(heading(u"Foreign keys"_s));
    // Lists the table's own columns but only the table on the other side, as in
    // "FK_Orders_Customers  (CustomerId) → dbo.Customers".
    for (const ForeignKeyDetail& fk : table.foreignKeys)
        codeLine(column,
                 fk.name + u"  ("_s + fk.columns.join(u", "_s) + u") \u2192 "_s + fk.refSchema + u'.' +
                     fk.refTable,
                 captionScale);
}

void QuickDocCardBuilder::addParameters(QVBoxLayout* column, const std::vector<ParameterDetail>& parameters) {
    // An empty list adds nothing, heading included, so the caller needn't test what kind of object
    // it has.
    if (parameters.empty()) return;
    column->addWidget(heading(u"Parameters"_s));
    for (const ParameterDetail& p : parameters)
        codeLine(column, p.name + u"  "_s + p.type + (p.isOutput ? u"  OUTPUT"_s : QString()), calloutScale);
}

// The head of the definition, and how many lines it leaves out.
void QuickDocCardBuilder::addDefinition(QVBoxLayout* column, const QuickDoc& doc) {
    if (doc.definitionHead.isEmpty()) return;
    column->addWidget(heading(u"Definition"_s));
    // One label holds the whole head, so a selection can run across its lines. `lines` gets it as
    // a single entry with line breaks inside.
    const QString head = doc.definitionHead.join(u'\n');
    QLabel* l = text(head, true, false, captionScale);
    monospace(l);
    l->setObjectName(u"quickDocDefinition"_s);
    column->addWidget(l);
    lines << head;
    // The total covers the head too: 45 lines with 20 of them in the head leave "… 25 more lines".
    // When the head is the whole definition there is no note.
    if (doc.definitionLines > doc.definitionHead.size()) {
        const QString more = u"\u2026 "_s + QString::number(doc.definitionLines - doc.definitionHead.size()) +
                             u" more lines"_s;
        column->addWidget(text(more, false, true, captionScale));
        lines << more;
    }
}

} // namespace

QuickDocView::QuickDocView(Load load, QWidget* parent)
    : QWidget(parent)
    , m_load(std::move(load)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"quickDocScroll"_s);
    // The content follows the width of the scroll area, so long labels wrap instead of running out
    // sideways, where there is no scroll bar to reach them.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    m_content = new QWidget(scroll);
    scroll->setWidget(m_content);
    setFixedWidth(cardWidth);
    // Needs the content widget made above. The state is still loading, so this draws the busy bar;
    // the loader isn't called yet.
    rebuild();
}

// An unlisted code is still shown, XY as "Object (XY)". Codes must come without padding: "U"
// followed by a space isn't found and would read as an unknown object.
QString QuickDocView::typeName(const QString& code) {
    static const std::map<QString, QString> names = {
        {u"U"_s, u"Table"_s},
        {u"S"_s, u"System table"_s},
        {u"V"_s, u"View"_s},
        {u"P"_s, u"Stored procedure"_s},
        {u"PC"_s, u"Stored procedure"_s},
        {u"X"_s, u"Extended procedure"_s},
        {u"FN"_s, u"Scalar function"_s},
        {u"FS"_s, u"Scalar function"_s},
        {u"IF"_s, u"Inline table-valued function"_s},
        {u"TF"_s, u"Table-valued function"_s},
        {u"FT"_s, u"Table-valued function"_s},
        {u"AF"_s, u"Aggregate function"_s},
        {u"TR"_s, u"Trigger"_s},
        {u"TA"_s, u"Trigger"_s},
        {u"SN"_s, u"Synonym"_s},
        {u"SO"_s, u"Sequence"_s},
    };
    const auto found = names.find(code);
    return found != names.end() ? found->second : u"Object ("_s + code + u")"_s;
}

void QuickDocView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the card is hidden and shown; start() lets only the first
    // one through.
    start();
}

void QuickDocView::start() {
    if (m_started) return;
    m_started = true;
    if (!m_load) {
        // Without a loader the card says the same as for an object that wasn't found.
        finish(Loaded(std::nullopt));
        return;
    }
    // The guarded pointer and the loader are parameters, not captures: parameters are copied into
    // the coroutine's frame, while captures would go with this temporary lambda at the first
    // suspension. The loader is a copy as well, because m_load may be destroyed with the card
    // while the load runs. QCoro starts the coroutine at once and lets it run on although the
    // returned task is dropped.
    [](QPointer<QuickDocView> self, Load load) -> QCoro::Task<> {
        QCoro::Task<Loaded> loading = load();
        Loaded loaded = co_await std::move(loading);
        // The card may have closed meanwhile: the answer goes with it.
        if (self) self->finish(std::move(loaded));
    }(QPointer<QuickDocView>(this), m_load);
}

void QuickDocView::finish(Loaded loaded) {
    // Only the first answer counts; a later one would find the state already changed.
    if (m_state != State::loading) return;
    // An error brings its own text, a filled optional the object, and an empty optional the fixed
    // message below. The double star unwraps the expected first, then the optional.
    if (!loaded) {
        m_message = loaded.error();
    } else if (*loaded) {
        m_doc = std::move(**loaded);
    } else {
        m_message = u"No such object (or this login can't see it)."_s;
    }
    // Set before the rebuild, which chooses by the state and the document what to draw.
    m_state = m_doc ? State::shown : State::message;
    rebuild();
}

QStringList QuickDocView::lines() const {
    return m_content->property("lines").toStringList();
}

QStringList QuickDocView::markerTips() const {
    return m_content->property("tips").toStringList();
}

void QuickDocView::rebuild() {
    // The old content goes whole; a card changes state once, so this runs at most twice.
    const QObjectList old = m_content->children();
    // Walks a copy, because each delete takes the child out of the widget's own list. The layout
    // is a child too, but no widget, so it is left for the line below.
    for (QObject* child : old)
        if (child->isWidgetType()) delete child;
    // A widget that still has a layout doesn't accept another, so the old one must go before the
    // new column is made.
    delete m_content->layout();
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    QStringList lines;
    QStringList tips;
    if (m_state == State::loading) {
        auto* busy = new QProgressBar(m_content);
        busy->setObjectName(u"quickDocProgress"_s);
        // An empty range makes the bar show activity without a value.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(120, 8);
        column->addWidget(busy, 0, Qt::AlignHCenter);
    } else if (!m_doc) {
        QuickDocCardBuilder b{m_content, lines, tips};
        const QString text = m_message.value_or(u"Not found."_s);
        lines << text;
        column->addWidget(b.text(text, true, true));
    } else {
        m_content->setProperty("lines", QStringList{});
        m_content->setProperty("tips", QStringList{});
        addSections(column, *m_doc);
        // addSections leaves its lists in the properties. They are read back because the common
        // store below would otherwise replace them with the empty locals.
        lines = m_content->property("lines").toStringList();
        tips = m_content->property("tips").toStringList();
    }
    // Keeps short content at the top when the card is held at its minimum height.
    column->addStretch(1);
    m_content->setProperty("lines", lines);
    m_content->setProperty("tips", tips);
    // At least 80 and at most 520 high; longer content scrolls.
    // Widgets added to a shown card would only show on a later turn, and hidden ones take no room
    // in the measure below: they show now.
    if (m_content->isVisible())
        for (QWidget* w : m_content->findChildren<QWidget*>())
            if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide)) w->show();
    // Wrapped labels make the height depend on the width: asked at the card's width.
    QLayout* layout = m_content->layout();
    // Takes in the widgets just added now instead of on a later event, so that the measure below
    // counts them.
    layout->activate();
    const int wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(cardWidth)
                                                   : layout->totalSizeHint().height();
    // The busy bar needs less than 80 and gets 80; a table that needs 900 gets 520 and scrolls.
    setFixedHeight(std::clamp(wanted, minimumHeight, maximumHeight));
}

// The order of the calls is the order on the card and in lines(). The three table sections depend
// on the load having filled a table; parameters and definition drop out by themselves when empty.
// `column` must already be the content widget's layout.
void QuickDocView::addSections(QVBoxLayout* column, const QuickDoc& doc) {
    QStringList lines;
    QStringList tips;
    QuickDocCardBuilder b{m_content, lines, tips};
    b.addTitle(column, doc.lookup);
    b.addFacts(column, doc.lookup);
    if (const auto& table = doc.table) {
        b.addColumns(column, *table);
        b.addIndexes(column, *table);
        b.addForeignKeys(column, *table);
    }
    b.addParameters(column, doc.parameters);
    b.addDefinition(column, doc);
    m_content->setProperty("lines", lines);
    m_content->setProperty("tips", tips);
}

} // namespace orvek
