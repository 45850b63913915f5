// Where an Edit command goes: the focused widget's own command, else its slot of that name, else
// the nearest parent with commands of its own; else nowhere, and nothing happens.

#include "OrvekUI/Commands/EditCommands.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// A widget with Edit commands of its own: it records them and takes Copy only.
class CopyingPane : public QWidget, public EditCommandTarget {
public:
    using QWidget::QWidget;
    bool performEdit(EditCommand command) override {
        asked.push_back(command);
        return command == EditCommand::copy;
    }
    std::vector<EditCommand> asked;
};

TEST(EditCommands, TheFocusThenItsSlotThenItsNearestPaneTakesTheCommand) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* outer = new CopyingPane(&window);
    column->addWidget(outer);
    auto* inner = new CopyingPane(outer);
    auto* field = new QLineEdit(u"SELECT 1"_s, inner);
    auto* plain = new QWidget(inner);
    auto* alone = new QWidget(&window);
    column->addWidget(alone);

    struct Case {
        const char* name;
        QWidget* focus;
        EditCommand command;
        bool done;
        std::size_t innerAsked;
    };
    const Case cases[] = {
        {"a pane with the focus decides", inner, EditCommand::copy, true, 1},
        {"and has no paste", inner, EditCommand::paste, false, 2},
        {"a field's own slot comes first", field, EditCommand::selectAll, true, 2},
        {"a plain part goes to its nearest pane", plain, EditCommand::copy, true, 3},
        {"which decides alone", plain, EditCommand::undo, false, 4},
        {"outside any pane, nothing", alone, EditCommand::copy, false, 4},
        {"no focus, nothing", nullptr, EditCommand::copy, false, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditCommands::perform(c.command, c.focus), c.done);
        EXPECT_EQ(inner->asked.size(), c.innerAsked);
        EXPECT_TRUE(outer->asked.empty());
    }
    EXPECT_EQ(field->selectedText(), u"SELECT 1"_s);
}

} // namespace
} // namespace orvek
