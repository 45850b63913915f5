// The large-value editor counts characters as a reader does: a flag, a joined emoji or a letter
// with its accent is one character, and so is a CR LF line break.

#include "AppLogic/DataTools/CellEditorModel.h"
#include "StudioUI/Results/CellEditorWindow.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

TEST(CellEditorCounts, StatusCountsUserPerceivedCharacters) {
    const struct {
        const char* what;
        QString text;
        QString status;
    } cases[] = {
        {"two flags", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7"_s, u"2 characters"_s},
        {"letters with combining accents", u"e\u0301a\u0323\u0302"_s, u"2 characters"_s},
        {"joined family and a letter", u"\U0001F468\u200D\U0001F469\u200D\U0001F467x"_s, u"2 characters"_s},
        {"CR LF between two letters", u"a\r\nb"_s, u"3 characters"_s},
        {"empty", QString(), u"0 characters"_s},
    };
    for (const auto& c : cases) {
        CellEditorModel model(u"note"_s, c.text, true, false, true);
        EXPECT_EQ(CellEditorWindow::statusText(model, QLocale::c()), c.status) << c.what;
    }
}

} // namespace
} // namespace orvek::testing
