// The filters tab driven through its column list, entries and buttons: sections per operator,
// Return adding (never passing on), strict numbers, removal by position, the empty-value switch,
// the filter mark, and entries kept per column and operator.
#include "TracePropertiesTestSupport.h"

#include "StudioUI/Trace/TraceFiltersTab.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using namespace orvek;
using namespace orvek::testing;

namespace {

class TraceFiltersTabTest : public TracePropertiesFixture {
protected:
    std::unique_ptr<QDialog> host; // a dialog, so Return that escaped an entry would reach it
    TraceFiltersTab* tab = nullptr;
    int accepted = 0;

    TraceFiltersTab& open() {
        host = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(host.get());
        tab = new TraceFiltersTab(makeModel(), host.get());
        layout->addWidget(tab);
        // A default button in the host: what a Return that escaped an entry would press.
        auto* run = new QPushButton(u"Run"_s, host.get());
        run->setDefault(true);
        QObject::connect(run, &QPushButton::clicked, host.get(), [this] { ++accepted; });
        layout->addWidget(run);
        host->resize(720, 560);
        host->show();
        settleTraceProperties();
        return *tab;
    }

    void selectColumn(FilterColumn column) {
        QListWidget* list = tab->columnList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(int(column))).center());
        settleTraceProperties();
    }

    const TraceFiltersTab::Section& section(const QString& title) {
        for (const TraceFiltersTab::Section& s : tab->sections())
            if (s.title == title) return s;
        ADD_FAILURE() << "no section " << title.toStdString();
        static const TraceFiltersTab::Section none;
        return none;
    }

    QStringList titles() const {
        QStringList out;
        for (const TraceFiltersTab::Section& s : tab->sections())
            out << s.title;
        return out;
    }

    static QStringList values(const TraceFiltersTab::Section& s) {
        QStringList out;
        for (const QLabel* l : s.values)
            out << l->text();
        return out;
    }

    // Typed key by key where keys can type it; tabs (which move the focus) and characters beyond
    // Latin-1 (which key clicks can't carry) go in as an input method would put them.
    static void typeInto(QLineEdit* entry, const QString& text) {
        const bool keyable =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' ' && c < u''; });
        if (keyable)
            QTest::keyClicks(entry, text);
        else
            entry->insert(text);
    }

    // Types into the section's entry and presses Return there.
    void enter(const QString& title, const QString& text) {
        QLineEdit* entry = section(title).entry;
        ASSERT_TRUE(entry);
        entry->setFocus();
        entry->selectAll();
        typeInto(entry, text);
        QTest::keyClick(entry, Qt::Key_Return);
        settleTraceProperties();
    }

    std::vector<FilterCondition> conditions(FilterColumn column) const {
        const auto filter = model->setup().filter(column);
        return filter ? filter->conditions : std::vector<FilterCondition>{};
    }
};

TEST_F(TraceFiltersTabTest, OpensOnApplicationNameWithTextSectionsAndEachColumnHasItsOwn) {
    TraceFiltersTab& filters = open();
    EXPECT_EQ(filters.selected(), FilterColumn::applicationName);
    ASSERT_EQ(filters.columnList()->count(), 11);
    EXPECT_EQ(filters.columnList()->currentRow(), 0);
    EXPECT_EQ(filters.columnList()->width(), 210);
    EXPECT_EQ(filters.titleLabel()->text(), u"Application Name"_s);
    EXPECT_EQ(titles(), (QStringList{u"Like"_s, u"Not like"_s}));
    ASSERT_TRUE(filters.excludeEmptyBox());
    EXPECT_EQ(filters.excludeEmptyBox()->text(), u"Exclude rows that do not contain values"_s);
    EXPECT_FALSE(filters.excludeEmptyBox()->isChecked());
    ASSERT_TRUE(filters.wildcardHint());
    EXPECT_EQ(filters.wildcardHint()->text(), u"Use % as a wildcard, e.g. MyApi% or %Orders%."_s);
    EXPECT_FALSE(filters.findChildren<QLabel*>().isEmpty());
    bool saysServer = false;
    for (const QLabel* label : filters.findChildren<QLabel*>())
        saysServer |= label->text() ==
                      u"Filters run on the server, so filtered-out events never reach this computer."_s;
    EXPECT_TRUE(saysServer);
    for (const FilterColumn column : FilterColumns::allCases)
        EXPECT_FALSE(filters.isMarked(column));

    struct Expect {
        FilterColumn column;
        QString shown;
        QStringList sections;
        bool toggle;
    };
    const QStringList numbers{u"Equals"_s, u"Not equal to"_s, u"Greater than or equal"_s,
                              u"Less than or equal"_s};
    QStringList ms;
    for (const QString& n : numbers)
        ms << n + u" (ms)"_s;
    const Expect expected[] = {
        {FilterColumn::spid, u"SPID"_s, numbers, false},
        {FilterColumn::duration, u"Duration (ms)"_s, ms, false},
        {FilterColumn::cpu, u"CPU (ms)"_s, ms, false},
        {FilterColumn::rowCount, u"Row Count"_s, numbers, false},
        {FilterColumn::text, u"Text"_s, {u"Like"_s, u"Not like"_s}, true},
        {FilterColumn::hostName, u"Host Name"_s, {u"Like"_s, u"Not like"_s}, true},
    };
    for (const Expect& e : expected) {
        selectColumn(e.column);
        EXPECT_EQ(filters.selected(), e.column);
        EXPECT_EQ(filters.columnList()->currentItem()->text(), e.shown);
        EXPECT_EQ(filters.titleLabel()->text(), e.shown);
        EXPECT_EQ(titles(), e.sections) << e.shown.toStdString();
        EXPECT_EQ(filters.excludeEmptyBox() != nullptr, e.toggle) << e.shown.toStdString();
        EXPECT_EQ(filters.wildcardHint() != nullptr, e.toggle) << e.shown.toStdString();
    }
}

TEST_F(TraceFiltersTabTest, ReturnInAnEntryAddsTheTrimmedTextAndNeverReachesTheDialog) {
    TraceFiltersTab& filters = open();
    enter(u"Like"_s, u"  MyApp%  "_s);
    EXPECT_EQ(accepted, 0);
    ASSERT_EQ(conditions(FilterColumn::applicationName).size(), 1u);
    EXPECT_EQ(conditions(FilterColumn::applicationName)[0],
              FilterCondition(TextCondition{TextOp::like, u"MyApp%"_s}));
    EXPECT_EQ(values(section(u"Like"_s)), QStringList{u"MyApp%"_s});
    EXPECT_TRUE(section(u"Like"_s).entry->text().isEmpty());
    EXPECT_FALSE(section(u"Like"_s).add->isEnabled());
    EXPECT_TRUE(filters.isMarked(FilterColumn::applicationName));

    // Spaces only: Add stays disabled and Return changes nothing (and still runs nothing).
    typeInto(section(u"Like"_s).entry, u"   \t"_s);
    EXPECT_FALSE(section(u"Like"_s).add->isEnabled());
    QTest::keyClick(section(u"Like"_s).entry, Qt::Key_Return);
    EXPECT_EQ(conditions(FilterColumn::applicationName).size(), 1u);
    EXPECT_EQ(accepted, 0);

    // The Add button does the same; quotes, case and wildcards pass as typed.
    section(u"Not like"_s).entry->setFocus();
    QTest::keyClicks(section(u"Not like"_s).entry, u"%O'Brien's Tool%"_s);
    ASSERT_TRUE(section(u"Not like"_s).add->isEnabled());
    QTest::mouseClick(section(u"Not like"_s).add, Qt::LeftButton);
    settleTraceProperties();
    enter(u"Like"_s, u"Second"_s);
    EXPECT_EQ(values(section(u"Like"_s)), (QStringList{u"MyApp%"_s, u"Second"_s}));
    EXPECT_EQ(values(section(u"Not like"_s)), QStringList{u"%O'Brien's Tool%"_s});
    EXPECT_EQ(conditions(FilterColumn::applicationName),
              (std::vector<FilterCondition>{TextCondition{TextOp::like, u"MyApp%"_s},
                                            TextCondition{TextOp::notLike, u"%O'Brien's Tool%"_s},
                                            TextCondition{TextOp::like, u"Second"_s}}));
    EXPECT_EQ(accepted, 0);
}

TEST_F(TraceFiltersTabTest, NumbersTakeOneSignAsciiDigitsAndSixtyFourBits) {
    open();
    selectColumn(FilterColumn::spid);
    struct Entry {
        QString text;
        std::optional<qint64> added;
    };
    const Entry entries[] = {
        {u"+7"_s, 7},
        {u"-5"_s, -5},
        {u" 42\t"_s, 42},
        {u"9223372036854775807"_s, std::numeric_limits<qint64>::max()},
        {u"-9223372036854775808"_s, std::numeric_limits<qint64>::min()},
        {u"1.5"_s, std::nullopt},
        {u"12a"_s, std::nullopt},
        {u"+"_s, std::nullopt},
        {u"-"_s, std::nullopt},
        {u"+-5"_s, std::nullopt},
        {u"++5"_s, std::nullopt},
        {u"1 000"_s, std::nullopt},
        {u"1,000"_s, std::nullopt},
        {u"9223372036854775808"_s, std::nullopt},
        {u"-9223372036854775809"_s, std::nullopt},
        {u"\u0663"_s, std::nullopt}, // an Arabic-Indic three
        {u"\uFF17"_s, std::nullopt}, // a full-width seven
        {u"0x10"_s, std::nullopt},
    };
    for (const Entry& e : entries) {
        EXPECT_EQ(TraceFiltersTab::readNumber(TraceFiltersTab::trimmedEntry(e.text)), e.added)
            << e.text.toStdString();
        const std::size_t before = conditions(FilterColumn::spid).size();
        enter(u"Equals"_s, e.text);
        const std::vector<FilterCondition> now = conditions(FilterColumn::spid);
        if (e.added) {
            ASSERT_EQ(now.size(), before + 1) << e.text.toStdString();
            EXPECT_EQ(now.back(), FilterCondition(NumberCondition{NumberOp::equal, *e.added}));
            EXPECT_TRUE(section(u"Equals"_s).entry->text().isEmpty());
        } else {
            // Refused without a word: the text stays and Add stays enabled.
            EXPECT_EQ(now.size(), before) << e.text.toStdString();
            EXPECT_EQ(section(u"Equals"_s).entry->text(), e.text) << e.text.toStdString();
            EXPECT_TRUE(section(u"Equals"_s).add->isEnabled()) << e.text.toStdString();
        }
    }
    EXPECT_EQ(values(section(u"Equals"_s)),
              (QStringList{u"7"_s, u"-5"_s, u"42"_s, u"9223372036854775807"_s, u"-9223372036854775808"_s}));
    EXPECT_EQ(model->validationError(), u"Filter numbers can't be negative."_s);
    EXPECT_EQ(accepted, 0);

    // Durations are typed in milliseconds, kept as typed.
    selectColumn(FilterColumn::duration);
    enter(u"Greater than or equal (ms)"_s, u"250"_s);
    EXPECT_EQ(conditions(FilterColumn::duration),
              (std::vector<FilterCondition>{NumberCondition{NumberOp::greaterOrEqual, 250}}));
    EXPECT_EQ(values(section(u"Greater than or equal (ms)"_s)), QStringList{u"250"_s});
}

TEST_F(TraceFiltersTabTest, RemovingTakesExactlyThatConditionAndTheMarkFollowsTheFilter) {
    TraceFiltersTab& filters = open();
    selectColumn(FilterColumn::spid);
    enter(u"Equals"_s, u"55"_s);
    enter(u"Greater than or equal"_s, u"50"_s);
    enter(u"Equals"_s, u"55"_s);
    EXPECT_EQ(values(section(u"Equals"_s)), (QStringList{u"55"_s, u"55"_s}));
    EXPECT_EQ(values(section(u"Greater than or equal"_s)), QStringList{u"50"_s});
    EXPECT_TRUE(values(section(u"Not equal to"_s)).isEmpty());

    // The second 55 is the column's third condition.
    QTest::mouseClick(section(u"Equals"_s).removes.at(1), Qt::LeftButton);
    settleTraceProperties();
    EXPECT_EQ(conditions(FilterColumn::spid),
              (std::vector<FilterCondition>{NumberCondition{NumberOp::equal, 55},
                                            NumberCondition{NumberOp::greaterOrEqual, 50}}));
    EXPECT_EQ(values(section(u"Equals"_s)), QStringList{u"55"_s});
    QTest::mouseClick(section(u"Greater than or equal"_s).removes.at(0), Qt::LeftButton);
    settleTraceProperties();
    ASSERT_TRUE(filters.isMarked(FilterColumn::spid));
    QTest::mouseClick(section(u"Equals"_s).removes.at(0), Qt::LeftButton);
    settleTraceProperties();
    EXPECT_FALSE(model->setup().filter(FilterColumn::spid));
    EXPECT_FALSE(filters.isMarked(FilterColumn::spid));

    // A text column: the switch alone keeps the filter, and with it the mark.
    selectColumn(FilterColumn::hostName);
    QTest::mouseClick(filters.excludeEmptyBox(), Qt::LeftButton);
    EXPECT_TRUE(filters.isMarked(FilterColumn::hostName));
    EXPECT_EQ(model->setup().filter(FilterColumn::hostName),
              (ColumnFilter{FilterColumn::hostName, {}, true}));
    QTest::mouseClick(filters.excludeEmptyBox(), Qt::LeftButton);
    EXPECT_FALSE(filters.isMarked(FilterColumn::hostName));
    EXPECT_FALSE(model->setup().filter(FilterColumn::hostName));

    enter(u"Like"_s, u"web%"_s);
    QTest::mouseClick(filters.excludeEmptyBox(), Qt::LeftButton);
    QTest::mouseClick(section(u"Like"_s).removes.at(0), Qt::LeftButton);
    settleTraceProperties();
    EXPECT_TRUE(filters.isMarked(FilterColumn::hostName)); // the switch is still on
    EXPECT_TRUE(filters.excludeEmptyBox()->isChecked());
    EXPECT_FALSE(filters.isMarked(FilterColumn::applicationName));
}

TEST_F(TraceFiltersTabTest, TypedEntriesStayWithTheirColumnAndOperatorAndTheSelectionNeverClears) {
    TraceFiltersTab& filters = open();
    section(u"Like"_s).entry->setFocus();
    QTest::keyClicks(section(u"Like"_s).entry, u"Payroll%"_s);
    selectColumn(FilterColumn::hostName);
    EXPECT_TRUE(section(u"Like"_s).entry->text().isEmpty());
    EXPECT_TRUE(section(u"Not like"_s).entry->text().isEmpty());
    selectColumn(FilterColumn::applicationName);
    EXPECT_EQ(section(u"Like"_s).entry->text(), u"Payroll%"_s);
    EXPECT_TRUE(section(u"Not like"_s).entry->text().isEmpty());
    EXPECT_TRUE(section(u"Like"_s).add->isEnabled());

    // A Ctrl-click on the selected row would clear the selection: the column stays.
    QListWidget* list = filters.columnList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      list->visualItemRect(list->item(0)).center());
    settleTraceProperties();
    EXPECT_EQ(filters.selected(), FilterColumn::applicationName);
    EXPECT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(filters.titleLabel()->text(), u"Application Name"_s);
    EXPECT_EQ(section(u"Like"_s).entry->text(), u"Payroll%"_s);
}

} // namespace
