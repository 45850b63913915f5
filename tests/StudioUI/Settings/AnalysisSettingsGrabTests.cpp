// The Code Analysis pane and its two rule sheets drawn in a light and a dark palette; with
// ORVEK_GRAB_DIR set, each is saved as a PNG to be looked at.

#include "../GrabPalette.h"
#include "../Settings/SettingsTestSupport.h"

#include "OrvekUI/Style/TextContrast.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "StudioUI/Settings/AnalysisRuleRow.h"
#include "StudioUI/Settings/CodeAnalysisSettingsPane.h"
#include "StudioUI/Settings/CustomRuleEditor.h"
#include "StudioUI/Settings/CustomRuleTrial.h"
#include "StudioUI/Settings/JavaScriptRuleEditor.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;

using AnalysisSettingsGrabTests = SettingsFixture;

// Each palette round sets the application palette first and only then builds the pane and both
// rule sheets, so they are drawn in that palette from the start. The images are collected along
// the way and checked, and optionally saved, together at the end of the round.
TEST_F(AnalysisSettingsGrabTests, PaneAndSheetsDrawInLightAndDark) {
    // The palette belongs to the whole application, so it is kept here to be put back after the
    // last round.
    const QPalette before = QApplication::palette();
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    CodeAnalysisSettings mine;
    mine.rules.insert(CodeAnalyzer::builtInRules().front()->id(), AnalysisSeverity::error);
    mine.customRules.push_back(CustomRuleSpec(u"CUST_1"_s, u"Deletes need a WHERE clause"_s,
                                              AnalysisSeverity::error, CustomRuleSpec::Scope::statement,
                                              u"DELETE\\s+FROM\\s+\\S+\\s*$"_s));
    // A rule with an empty message and a script path gives the list a second kind of row beside
    // the regex rule.
    CustomRuleSpec fromFile(u"JS_2"_s, QString(), AnalysisSeverity::info);
    fromFile.script = u"~/rules/no-cursors.js"_s;
    mine.customRules.push_back(fromFile);
    ASSERT_TRUE(analysisStore->save(mine));

    for (const auto& [name, palette] : {std::pair{u"light"_s, TextContrast::readablePalette(before)},
                                        std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        CodeAnalysisSettingsPane pane(AnalysisSettingsAccess{analysisStore, {}});
        pane.resize(860, 600);
        // One rule is opened so that the grab also covers the disclosed part of a row.
        pane.ruleRow(CodeAnalyzer::builtInRules()[1]->id())->setExpanded(true);
        pane.show();
        QApplication::processEvents();
        const QImage paneImage = pane.grab().toImage();
        ASSERT_FALSE(paneImage.isNull());
        // The end of the list: the custom rules and the linters.
        auto* scroll = pane.findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // Handling events can lay out more of the content and raise the scroll bar's maximum, so
        // the jump to the end is repeated after each settling.
        for (int settle = 0; settle < 3; ++settle) {
            QApplication::processEvents();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
        QApplication::processEvents();
        const QImage paneEndImage = pane.grab().toImage();

        CustomRuleEditor regex(mine.customRules.front(), {});
        // The first line is a DELETE with nothing after its table name, which fits the pattern of
        // CUST_1. The second is a SELECT and does not, hence the single match expected below.
        regex.sampleEditor()->setPlainText(
            u"DELETE FROM dbo.Orders\nSELECT * FROM dbo.Orders WITH (NOLOCK)"_s);
        regex.show();
        QApplication::processEvents();
        EXPECT_EQ(regex.matches().size(), 1);
        const QImage regexImage = regex.grab().toImage();

        JavaScriptRuleEditor js(CustomRuleTrial::newJavaScriptRule(3), {}, dir.path());
        js.setTrialPause(std::chrono::milliseconds(0));
        js.show();
        // The spy is connected after show(), so the wait counts on the signal coming from the
        // event loop and not from within show(). It gives up after ten seconds.
        QSignalSpy finished(&js, &JavaScriptRuleEditor::trialFinished);
        ASSERT_TRUE(finished.wait(10000));
        const QImage jsImage = js.grab().toImage();
        js.fileButton()->click(); // no path yet: the problem in red
        QApplication::processEvents();
        const QImage jsFileImage = js.grab().toImage();

        for (const auto& [part, image] :
             {std::pair{u"pane"_s, paneImage}, std::pair{u"pane-end"_s, paneEndImage},
              std::pair{u"regex-sheet"_s, regexImage}, std::pair{u"js-sheet"_s, jsImage},
              std::pair{u"js-sheet-file"_s, jsFileImage}}) {
            EXPECT_FALSE(image.isNull()) << part.toStdString();
            // Part and palette both go into the name, for example
            // code-analysis-js-sheet-file-dark.png, so no grab of a run overwrites another.
            if (!out.isEmpty()) image.save(out + u"/code-analysis-"_s + part + u"-"_s + name + u".png"_s);
        }
        // The sheets keep their widths in both palettes, whatever text they hold.
        EXPECT_EQ(regex.width(), 520);
        EXPECT_EQ(js.width(), 600);
    }
    QApplication::setPalette(before);
}
