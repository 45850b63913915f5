// The event details pane and the deadlock details: what each kind of selection shows, the error
// line, "Open in Editor", the field grid, the statement coloured as plain characters, rebuilding
// only for another event, and a deadlock's graph, XML and failure.

#include "OrvekUI/Diagrams/DeadlockGraphView.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "StudioUI/Trace/DeadlockDetails.h"
#include "StudioUI/Trace/EventDetailsPane.h"
#include "StudioUI/Trace/TraceSegmentedControl.h"
#include "TracePanelFixture.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace orvek::testing {
namespace {

// Makes an event at offset 0 that lasted 1'500 microseconds, so 1.5 ms, with 12 reads. Tests that
// put it in a pane give it an id through detailsEventWithID, because the pane tells events apart
// by id alone.
TraceEvent detailsEventOf(EventKind kind, const QString& text) {
    return tracePanelEvent(kind, text, 0, 1'500, 12);
}

// Takes the event by value, so the caller's own stays as it was and one event can be shown again
// under several ids.
TraceEvent detailsEventWithID(TraceEvent event, qint64 id) {
    event.id = id;
    return event;
}

// The grid's names, in order.
std::vector<QString> detailsGridLabels(EventDetailsPane& pane) {
    std::vector<QString> labels;
    auto* grid = qobject_cast<QGridLayout*>(pane.fieldGrid()->layout());
    // A grid layout can count a row that holds nothing, and itemAtPosition then returns null, so
    // empty rows are skipped rather than read.
    for (int row = 0; row < grid->rowCount(); ++row)
        if (QLayoutItem* item = grid->itemAtPosition(row, 0))
            labels.push_back(qobject_cast<QLabel*>(item->widget())->text());
    return labels;
}

// Starts each test with a pane that may offer the editor button and has been given no event.
// Clicks on that button end up in openedEvents.
class EventDetailsPaneTest : public TracePanelTest {
protected:
    EventDetailsPane* pane = nullptr;
    // Copies of the events the pane asked to open, in the order of the requests; a test reads its
    // size to tell one request from none or several.
    std::vector<TraceEvent> openedEvents;

    void SetUp() override {
        TracePanelTest::SetUp();
        pane = new EventDetailsPane(EventDetailsPane::EditorButton::offered);
        // The pane is also the connection's context object, so the connection ends with the pane.
        QObject::connect(pane, &EventDetailsPane::openInEditorRequested, pane,
                         [this](const TraceEvent& e) { openedEvents.push_back(e); });
        place(pane, QSize(900, 320));
    }
};

// SetUp never calls setEvent, so this is the state a new pane builds by itself. A null accessor
// means that part was not built, not that it is hidden.
TEST_F(EventDetailsPaneTest, NothingSelectedShowsOnlyThePlaceholder) {
    ASSERT_NE(pane->placeholder(), nullptr);
    EXPECT_EQ(pane->placeholder()->text(), u"Select a row to see its full text."_s);
    EXPECT_TRUE(pane->placeholder()->isVisible());
    EXPECT_EQ(pane->split(), nullptr);
    EXPECT_EQ(pane->deadlockDetails(), nullptr);
}

// Needs no pane: errorLine is static and works from the event alone.
TEST(EventDetailsText, TheErrorLinePrintsPlainDigitsAndAQuestionMarkForWhatIsMissing) {
    struct Case {
        std::optional<qint64> number, severity;
        std::optional<QString> message;
        QString line;
    };
    const TracePanelLocale english;
    // 50000 is the number that would give away digit grouping, as English writes it 50,000. A
    // missing number or severity becomes "?", but a missing message leaves nothing, so that line
    // ends in the space after its colon.
    const Case cases[] = {
        {547, 16, u"The INSERT statement conflicted."_s,
         u"Error 547, severity 16: The INSERT statement conflicted."_s},
        {std::nullopt, std::nullopt, u"Deadlock victim."_s, u"Error ?, severity ?: Deadlock victim."_s},
        {50000, 11, std::nullopt, u"Error 50000, severity 11: "_s},
    };
    for (const Case& c : cases) {
        // The statement's own text, with its 'x' and 11, appears in no expected line: the message
        // comes from the event's message field.
        TraceEvent e = detailsEventOf(EventKind::error_reported, u"RAISERROR('x', 11, 1)"_s);
        e.errorNumber = c.number;
        e.severity = c.severity;
        e.message = c.message;
        EXPECT_EQ(EventDetailsPane::errorLine(e), c.line);
    }
}

TEST_F(EventDetailsPaneTest, AnErrorEventShowsItsRedLineAndOtherKindsNever) {
    const std::vector<TraceEvent> events = tracePanelEvents();
    // Depends on the fixture's order: the tenth event has to be the one with error 547, and the
    // literal check below fails if the list is rearranged.
    const TraceEvent failed = detailsEventWithID(events[9], 10);
    pane->setEvent(failed);
    ASSERT_NE(pane->errorLabel(), nullptr);
    EXPECT_EQ(pane->errorLabel()->text(), EventDetailsPane::errorLine(failed));
    // Comparing with errorLine alone would pass even if both were wrong in the same way, so the
    // start is also checked against fixed text.
    EXPECT_TRUE(pane->errorLabel()->text().startsWith(u"Error 547, severity 16: The INSERT statement"_s));
    EXPECT_EQ(pane->errorLabel()->palette().color(QPalette::WindowText),
              ExplorerColors::errorText(pane->palette()));
    EXPECT_TRUE(pane->errorLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // A completed batch that carries an error number is no error event.
    TraceEvent batch =
        detailsEventWithID(detailsEventOf(EventKind::sql_batch_completed, u"SELECT 1/0"_s), 11);
    // The event's kind decides whether there is an error line. A number such as 8134 on a
    // completed batch must not bring it up, and the line of the previous event must be gone.
    batch.errorNumber = 8134;
    pane->setEvent(batch);
    EXPECT_EQ(pane->errorLabel(), nullptr);
    ASSERT_NE(pane->split(), nullptr);
    // The first side needs room for at least 300 pixels, while the second is held between 200 and
    // 360, so widening the pane beyond that benefits the first side.
    EXPECT_GE(pane->split()->widget(0)->minimumWidth(), 300);
    EXPECT_EQ(pane->split()->widget(1)->minimumWidth(), 200);
    EXPECT_EQ(pane->split()->widget(1)->maximumWidth(), 360);
}

TEST_F(EventDetailsPaneTest, OpenInEditorNeedsAnEditorAndAStatement) {
    const TraceEvent call =
        detailsEventWithID(detailsEventOf(EventKind::rpc_completed, tracePanelExecuteSQL), 1);
    pane->setEvent(call);
    ASSERT_NE(pane->openButton(), nullptr);
    EXPECT_EQ(pane->openButton()->text(), u"Open in Editor"_s);
    EXPECT_EQ(pane->openButton()->toolTip(),
              u"Opens this query in a query tab (sp_executesql becomes DECLAREs + the statement)"_s);
    // Goes the whole way from the button through the signal to openedEvents. The comparison below
    // covers the entire event, so what the editor receives is the event as it was set, id
    // included.
    QTest::mouseClick(pane->openButton(), Qt::LeftButton);
    ASSERT_EQ(openedEvents.size(), 1u);
    EXPECT_EQ(openedEvents[0], call);

    // No text, or empty text: an empty statement area and no button.
    TraceEvent login = detailsEventWithID(detailsEventOf(EventKind::login, QString()), 2);
    // Makes the text absent, while the blank event below has a text that is present but empty. The
    // two differ in the optional, yet the pane has to treat them alike.
    login.text.reset();
    TraceEvent blank = detailsEventWithID(detailsEventOf(EventKind::sql_batch_completed, QString()), 3);
    for (const TraceEvent& e : {login, blank}) {
        pane->setEvent(e);
        EXPECT_EQ(pane->openButton(), nullptr) << e.id;
        ASSERT_NE(pane->statementView(), nullptr);
        EXPECT_EQ(pane->statementView()->toPlainText(), QString());
    }

    // A pane with no editor to open into shows it for no event.
    EventDetailsPane bare(EventDetailsPane::EditorButton::none);
    // The same call got a button in the fixture's pane, so the constructor's choice is what makes
    // the difference here.
    bare.setEvent(call);
    EXPECT_EQ(bare.openButton(), nullptr);
}

TEST_F(EventDetailsPaneTest, TheGridListsEveryPresentValueButTheText) {
    TraceEvent full = detailsEventWithID(detailsEventOf(EventKind::error_reported, u"SELECT 1"_s), 4);
    full.physicalReads = 2;
    full.writes = 1;
    full.rowCount = 1;
    full.clientProcessID = 4120;
    full.errorNumber = 8134;
    full.severity = 16;
    // Long enough to need several lines in the value column, which gives the height check below
    // something to catch.
    full.message =
        u"Divide by zero error encountered. The statement has been terminated, and the batch went on "
        u"with the next statement of the procedure."_s;
    full.objectName = u"dbo.Report"_s;
    full.endTime = full.timestamp;
    pane->setEvent(full);
    // The order is part of the check. The event's text, "SELECT 1", has no row here because the
    // statement view shows it.
    EXPECT_EQ(detailsGridLabels(*pane),
              (std::vector<QString>{u"Event"_s, u"Start Time"_s, u"End Time"_s, u"Duration (ms)"_s,
                                    u"CPU (ms)"_s, u"Reads"_s, u"Physical Reads"_s, u"Writes"_s,
                                    u"Row Count"_s, u"SPID"_s, u"Application Name"_s, u"Database Name"_s,
                                    u"Login Name"_s, u"Host Name"_s, u"Client Process ID"_s, u"Error"_s,
                                    u"Severity"_s, u"Message"_s, u"Object Name"_s}));
    // Values as the grid shows them, selectable; names are not.
    auto* grid = qobject_cast<QGridLayout*>(pane->fieldGrid()->layout());
    // Row 3 is "Duration (ms)", counting from 0 in the list above, so it moves if a field is added
    // before it.
    auto* name = qobject_cast<QLabel*>(grid->itemAtPosition(3, 0)->widget());
    auto* value = qobject_cast<QLabel*>(grid->itemAtPosition(3, 1)->widget());
    EXPECT_EQ(value->text(), full.displayValue(Column::duration));
    EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_FALSE(name->textInteractionFlags() & Qt::TextSelectableByMouse);
    // Long values wrap in the column and every line shows.
    settle();
    for (int row = 0; row < grid->rowCount(); ++row) {
        auto* shown = qobject_cast<QLabel*>(grid->itemAtPosition(row, 1)->widget());
        // A label lower than the height its text needs at its present width would cut off its last
        // lines.
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << shown->text().toStdString();
    }

    // Only its kind and times: those rows and no others.
    TraceEvent bare;
    bare.id = 5;
    bare.kind = EventKind::logout;
    bare.startTime = bare.timestamp = tracePanelStart;
    pane->setEvent(bare);
    // Absent values give no row at all, not a row with an empty value. Even the end time and
    // duration are left out.
    EXPECT_EQ(detailsGridLabels(*pane), (std::vector<QString>{u"Event"_s, u"Start Time"_s}));
}

TEST_F(EventDetailsPaneTest, TheStatementIsColouredByKindAsPlainCharacters) {
    const QString text = u"SELECT N'<b>bold</b>' AS tag, @limit -- top 10\r\nFROM dbo.T WHERE n > 42"_s;
    pane->setEvent(detailsEventWithID(detailsEventOf(EventKind::sql_batch_completed, text), 6));
    QTextEdit* view = pane->statementView();
    ASSERT_NE(view, nullptr);
    // Markup stays characters; a CRLF is one line break.
    EXPECT_EQ(view->toPlainText(), QString(text).replace(u"\r\n"_s, u"\n"_s));
    // Two blocks mean the CR and LF were taken together; as separate breaks they would leave an
    // empty block in between and make three.
    EXPECT_EQ(view->document()->blockCount(), 2);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->font().family(), QFontDatabase::systemFont(QFontDatabase::FixedFont).family());

    const QPalette palette = view->palette();
    // A cursor's charFormat describes the character before its position, hence at + 1: for
    // "SELECT" at 0 the cursor goes to 1 and reads the S. Offsets in the plain text match document
    // positions because a block break counts as one character in both.
    const auto colourAt = [&](const QString& needle) {
        const QString shown = view->toPlainText();
        const int at = int(shown.indexOf(needle));
        QTextCursor cursor(view->document());
        cursor.setPosition(at + 1);
        return cursor.charFormat().foreground();
    };
    using H = ExplorerColors::Hue;
    // Each needle is looked up at its first appearance and judged by its first character. The
    // number tested is 42, since the 10 lies inside the comment and takes the comment's colour.
    const std::pair<QString, QColor> coloured[] = {
        {u"SELECT"_s, ExplorerColors::hue(H::purple, palette)},
        {u"'<b>bold"_s, ExplorerColors::hue(H::red, palette)},
        {u"-- top"_s, ExplorerColors::hue(H::green, palette)},
        {u"42"_s, ExplorerColors::hue(H::blue, palette)},
        {u"@limit"_s, ExplorerColors::hue(H::teal, palette)},
        {u"FROM"_s, ExplorerColors::hue(H::purple, palette)},
    };
    for (const auto& [needle, colour] : coloured)
        EXPECT_EQ(colourAt(needle).color(), colour) << needle.toStdString();
    // No brush at all, rather than a brush in the default colour, leaves the choice to the
    // palette.
    EXPECT_EQ(colourAt(u"dbo.T"_s).style(), Qt::NoBrush); // plain text keeps the default colour

    // The dark theme takes the dark hues.
    pane->setPalette(grabDarkPalette());
    settle();
    // The hues are stored in the document's character formats, so a new palette doesn't change
    // them by itself; the pane has to colour the text again.
    EXPECT_EQ(colourAt(u"SELECT"_s).color(), ExplorerColors::hue(H::purple, grabDarkPalette()));
    // Guards the check above: if both themes had the same purple, it would pass without any
    // recolouring.
    EXPECT_NE(ExplorerColors::hue(H::purple, grabDarkPalette()), ExplorerColors::hue(H::purple, QPalette()));
}

TEST(EventDetailsText, TheColouredDocumentHoldsEveryCharacterOfEveryRun) {
    // Covers the places where a character could get lost between runs: a line break inside a
    // comment, a lone CR, an empty line, a doubled quote, a character made of two UTF-16 units,
    // and no text.
    const QString texts[] = {
        u"SELECT 1"_s,
        u"/* a\r\nb */\rSELECT 'x''y'\n\nGO"_s,
        u"EXEC dbo.p @a = 1.5e3, @b = N'ü😀'"_s,
        u""_s,
    };
    for (const QString& text : texts) {
        QTextDocument document;
        EventDetailsPane::fillColoured(document, text, QPalette());
        QString expected = text;
        // CRLF has to be replaced first. Turning each CR into a line feed beforehand would make
        // "a\r\nb" into "a\n\nb", with a line too many.
        expected.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
        EXPECT_EQ(document.toPlainText(), expected) << text.toStdString();
    }
}

TEST_F(EventDetailsPaneTest, ThePaneIsRebuiltOnlyForAnotherEvent) {
    // Taken as the base, since the pane may already have counted building its placeholder; the
    // checks below look at the increase.
    const int atStart = pane->builds();
    pane->setEvent(std::nullopt); // nothing again
    EXPECT_EQ(pane->builds(), atStart);

    TraceEvent first = detailsEventWithID(detailsEventOf(EventKind::rpc_completed, u"SELECT 1"_s), 7);
    pane->setEvent(first);
    EXPECT_EQ(pane->builds(), atStart + 1);
    QTextEdit* view = pane->statementView();
    // The same id again, as new events arrive with the selection kept: nothing is redone.
    TraceEvent again = first;
    // Same id but other text. The pane still shows "SELECT 1" afterwards, so an event's content
    // counts as fixed for its id, and a changed event needs a new id to be seen.
    again.text = u"SELECT 2"_s;
    pane->setEvent(again);
    EXPECT_EQ(pane->builds(), atStart + 1);
    EXPECT_EQ(pane->statementView(), view);
    EXPECT_EQ(view->toPlainText(), u"SELECT 1"_s);

    // The reverse case: identical content under another id is another event and is built anew.
    pane->setEvent(detailsEventWithID(first, 8));
    EXPECT_EQ(pane->builds(), atStart + 2);
    pane->setEvent(std::nullopt);
    // Going back to nothing counts as a build too, because the placeholder replaces the event's
    // parts.
    EXPECT_EQ(pane->builds(), atStart + 3);
    EXPECT_NE(pane->placeholder(), nullptr);

    EXPECT_TRUE(EventDetailsPane::sameEvent(std::nullopt, std::nullopt));
    EXPECT_TRUE(EventDetailsPane::sameEvent(first, again));
    EXPECT_FALSE(EventDetailsPane::sameEvent(first, std::nullopt));
    EXPECT_FALSE(EventDetailsPane::sameEvent(first, detailsEventWithID(first, 9)));
}

TEST_F(EventDetailsPaneTest, ADeadlockShowsItsGraphThenItsXMLAndParsesAgainOnTheWayBack) {
    const TraceEvent deadlock = detailsEventWithID(tracePanelEvents().back(), 11);
    pane->setEvent(deadlock);
    DeadlockDetails* details = pane->deadlockDetails();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(pane->split(), nullptr); // no statement, error line, button or grid
    EXPECT_FALSE(details->showsXML());
    EXPECT_EQ(details->modeControl()->segment(0)->text(), u"Graph"_s);
    EXPECT_EQ(details->modeControl()->segment(1)->text(), u"XML"_s);
    ASSERT_NE(details->graphView(), nullptr);
    EXPECT_EQ(details->failureNote(), nullptr);
    // A QPointer turns null when its object is deleted. A plain pointer would dangle, and
    // comparing addresses could mislead if the new view were placed where the old one was.
    QPointer<DeadlockGraphView> firstGraph = details->graphView();

    QTest::mouseClick(details->modeControl()->segment(1), Qt::LeftButton);
    EXPECT_TRUE(details->showsXML());
    // Choosing XML removes the graph view instead of hiding it, which is why coming back needs a
    // new one.
    EXPECT_EQ(details->graphView(), nullptr);
    ASSERT_NE(details->xmlView(), nullptr);
    EXPECT_EQ(details->xmlView()->toPlainText(), tracePanelDeadlockXML); // as received
    EXPECT_TRUE(details->xmlView()->isReadOnly());
    EXPECT_EQ(details->xmlView()->font().family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());

    // The same event again keeps the details as they are, XML chosen.
    pane->setEvent(deadlock);
    // Unchanged details also keep the user's choice of mode; a rebuild while new events arrive
    // would lose it.
    EXPECT_EQ(pane->deadlockDetails(), details);
    EXPECT_TRUE(details->showsXML());

    QTest::mouseClick(details->modeControl()->segment(0), Qt::LeftButton);
    settle();
    ASSERT_NE(details->graphView(), nullptr);
    EXPECT_TRUE(firstGraph.isNull()); // a new drawing of a new parse
}

TEST_F(EventDetailsPaneTest, AReportThatCannotBeDrawnShowsWhyAboveTheRawXML) {
    const QString reports[] = {
        u"this is not XML <"_s,
        u"<event name=\"xml_deadlock_report\"><data/></event>"_s, // XML without a deadlock
        u""_s,                                                    // present but empty: still a deadlock
    };
    // Raised before use, so the reports get 21, 22 and 23. With one shared id the pane would take
    // the second report for the first and keep showing the old details.
    qint64 id = 20;
    for (const QString& xml : reports) {
        TraceEvent e;
        e.id = ++id;
        e.kind = EventKind::xml_deadlock_report;
        e.startTime = e.timestamp = tracePanelStart;
        e.deadlockXML = xml;
        pane->setEvent(e);
        DeadlockDetails* details = pane->deadlockDetails();
        ASSERT_NE(details, nullptr) << xml.toStdString();
        // In graph mode a failure leaves the graph view null and offers the note together with the
        // raw XML, so the report can still be read.
        EXPECT_EQ(details->graphView(), nullptr);
        ASSERT_NE(details->failureNote(), nullptr);
        EXPECT_EQ(details->failureNote()->text(), u"This deadlock report couldn't be drawn."_s);
        ASSERT_NE(details->xmlView(), nullptr);
        EXPECT_EQ(details->xmlView()->toPlainText(), xml);
        // Asking for the XML outright drops the note, as nothing failed in showing it; the text
        // itself stays the same, even when it is empty.
        details->setShowXML(true);
        EXPECT_EQ(details->failureNote(), nullptr);
        EXPECT_EQ(details->xmlView()->toPlainText(), xml);
    }
}

TEST_F(EventDetailsPaneTest, GrabsInLightAndDark) {
    const std::vector<TraceEvent> events = tracePanelEvents();
    pane->setEvent(detailsEventWithID(events[9], 10));
    grabBoth(host.get(), u"event-details-error"_s);
    pane->setEvent(detailsEventWithID(events[3], 4));
    grabBoth(host.get(), u"event-details-statement"_s);
    // Gives the deadlock pictures more height. The size isn't put back, so the failed and empty
    // grabs that follow are 520 high as well.
    host->resize(900, 520);
    pane->setEvent(detailsEventWithID(events.back(), 11));
    grabBoth(host.get(), u"event-details-deadlock"_s);
    pane->deadlockDetails()->setShowXML(true);
    grabBoth(host.get(), u"event-details-deadlock-xml"_s);
    TraceEvent broken = detailsEventWithID(events.back(), 12);
    // Cut off after an opening tag, so it can't be parsed. The id 12 matters as much: under 11 the
    // pane would keep the deadlock it already shows.
    broken.deadlockXML = u"<deadlock><process-list>"_s;
    pane->setEvent(broken);
    grabBoth(host.get(), u"event-details-deadlock-failed"_s);
    pane->setEvent(std::nullopt);
    grabBoth(host.get(), u"event-details-empty"_s);
}

} // namespace
} // namespace orvek::testing
