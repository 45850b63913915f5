// A plan file opened in a tab of its own: the group shows the full plan pane over the tab's
// document, keeps it while the tab lives, and its actions go back to the editor window (save,
// open another plan, the index suggestions checked on the tab's server and their Open Script).

#include "../Support/IndexAdviceServerTest.h"
#include "AppLogic/Explorer/ExplorerServer.h"
#include "OrvekUI/Plans/IndexSuggestionCard.h"
#include "OrvekUI/Plans/IndexSuggestionsSection.h"
#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanView.h"
#include "StudioUI/Results/PlanTabHost.h"
#include "StudioUI/Results/PlanTxActions.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QFile>
#include <QPushButton>
#include <QToolButton>

namespace orvek::testing {
namespace {

class PlanTab : public IndexAdviceServerTest {
protected:
    void SetUp() override {
        IndexAdviceServerTest::SetUp();
        // The catalog read answers with no existing indexes: the suggestions are checked.
        server->addRule(containing(u"CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version"_s,
                                   {probeResult()}));
        TdsResultSet catalog;
        catalog.columns = {{u"schema_name"_s, TdsType::NVarChar}};
        server->addRule({u"^WITH t AS \\("_s, true, {catalog}});
    }

    // A copy of a plan fixture in the test's folder.
    QString planFile(const QString& fixture, const QString& name) {
        QFile source(QStringLiteral(ORVEK_FIXTURES_DIR) + u"/plans/"_s + fixture);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        const QString path = dir.path() + u"/"_s + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(source.readAll());
        return path;
    }
    EditorGroupsArea& area() {
        if (!groups) {
            groups = new EditorGroupsArea(*hub, window.get());
            groups->resize(window->size());
            groups->show();
        }
        return *groups;
    }
    PlanView* shownPlan() {
        QApplication::processEvents();
        return qobject_cast<PlanView*>(area().groupView(0)->content());
    }

    EditorGroupsArea* groups = nullptr;
};

TEST_F(PlanTab, APlanFileShowsInTheFullPaneWithItsActions) {
    auto* query = newTab(u"SELECT 1"_s); // its connection is recorded for the plan tab
    area();
    PlanTxActions::open(*hub, {planFile(u"estimated_scan.sqlplan"_s, u"scan.sqlplan"_s)});
    ASSERT_TRUE(waitUntil([&] { return model->selectedTab() && model->selectedTab()->planDocument(); }));
    EditorTabModel* tab = model->selectedTab();
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->planDocument());
    PlanView* plan = shownPlan();
    ASSERT_NE(plan, nullptr);
    ASSERT_EQ(plan->documents().size(), 1u);
    EXPECT_EQ(plan->documents()[0].text(), tab->planDocument()->text());
    EXPECT_EQ(plan->mode(), PlanView::Mode::diagram);
    EXPECT_EQ(plan->adviceProvider(), &advice->provider(*tab));
    // Open Plan… is there; nothing to compare with; no assistant configured.
    EXPECT_TRUE(plan->openButton()->isVisible());
    EXPECT_FALSE(plan->compareButton()->isVisible());
    EXPECT_FALSE(plan->askAIButton()->isVisible());
    ASSERT_EQ(plan->diagramArea()->headers().size(), 1);
    EXPECT_NE(plan->diagramArea()->headers()[0]->findChild<QPushButton*>(u"save"_s), nullptr);

    // The pane keeps its state while the tab is away.
    plan->setMode(PlanView::Mode::tree);
    model->setSelectedTabID(query->id());
    QApplication::processEvents();
    EXPECT_NE(qobject_cast<EditorTabView*>(area().groupView(0)->content()), nullptr);
    model->setSelectedTabID(tab->id());
    EXPECT_EQ(shownPlan(), plan);
    EXPECT_EQ(plan->mode(), PlanView::Mode::tree);
    plan->setMode(PlanView::Mode::diagram);

    // The suggestions are checked on the recorded server, and Open Script opens an "Index
    // Suggestion" query tab on it.
    const PlanDocument& document = plan->documents()[0];
    ASSERT_TRUE(waitUntil([&] {
        return advice->provider(*tab).advice(document).check.state != PlanIndexAdvice::Check::State::checking;
    }));
    QApplication::processEvents();
    EXPECT_EQ(advice->provider(*tab).advice(document).check, PlanIndexAdvice::Check::checked());
    const auto& section = plan->diagramArea()->sections()[0];
    ASSERT_NE(section.index(), nullptr);
    ASSERT_FALSE(section.index()->cards().empty());
    QPushButton* open = section.index()->cards()[0]->openScriptButton();
    ASSERT_NE(open, nullptr);
    const QString script = advice->provider(*tab).advice(document).suggestions(0)[0].script;
    open->click();
    EditorTabModel* opened = model->selectedTab();
    ASSERT_NE(opened, tab);
    EXPECT_EQ(opened->title(), u"Index Suggestion"_s);
    EXPECT_EQ(opened->text(), script);
    EXPECT_EQ(opened->connectionID(), local().id);

    // Open Plan… chooses another file and shows it in a tab of its own.
    model->setSelectedTabID(tab->id());
    plan = shownPlan();
    Modal::setChosenPaths({planFile(u"two_statements.sqlplan"_s, u"two.sqlplan"_s)});
    Modal::queueAnswer(ModalAnswer::ok);
    plan->openButton()->click();
    ASSERT_TRUE(waitUntil([&] { return model->selectedTab() != tab; }));
    EditorTabModel* other = model->selectedTab();
    EXPECT_EQ(other->title(), u"two.sqlplan"_s);
    PlanView* second = shownPlan();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, plan);
    EXPECT_EQ(second->documents()[0].text(), other->planDocument()->text());

    // Closing the tab lets its pane go.
    QPointer<PlanView> gone(second);
    model->close(other->id());
    settle();
    EXPECT_TRUE(gone.isNull());
}

TEST_F(PlanTab, TheInputsFollowTheWindow) {
    PlanDocument document;
    {
        QFile f(QStringLiteral(ORVEK_FIXTURES_DIR "/plans/estimated_scan.sqlplan"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        document = *PlanDocument::parse(1, QString::fromUtf8(f.readAll()));
    }
    auto* tab = model->openPlan(document, u"Plan"_s, std::nullopt);
    const PlanView::Inputs in = PlanTabHost::inputs(*hub, *tab);
    ASSERT_EQ(in.documents.size(), 1u);
    EXPECT_TRUE(in.previous.empty());
    EXPECT_TRUE(in.onSave && in.onOpen && in.onOpenScript);
    EXPECT_FALSE(in.onAskAI); // no assistant in this window
    EXPECT_EQ(in.indexAdvice.data(), &advice->provider(*tab));
    // Without index advice the script still opens, on no connection.
    remakeHub({});
    const PlanView::Inputs bare = PlanTabHost::inputs(*hub, *tab);
    EXPECT_EQ(bare.indexAdvice.data(), nullptr);
    bare.onOpenScript(u"CREATE INDEX IX ON dbo.T (A);"_s);
    EXPECT_EQ(model->selectedTab()->title(), u"Index Suggestion"_s);
    EXPECT_FALSE(model->selectedTab()->connectionID());
}

} // namespace
} // namespace orvek::testing
