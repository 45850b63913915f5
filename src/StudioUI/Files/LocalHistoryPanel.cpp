/*
 * Builds the whole sheet in its constructor: a bold title with the tab's name, a note on how long
 * versions are kept and in which folder, and a Close button. The tab and the model are read just
 * then and not kept, so a tab renamed later keeps its old name in an open sheet.
 */
#include "StudioUI/Files/LocalHistoryPanel.h"

#include "AppLogic/Workspace/EditorWindowModel.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

LocalHistoryPanel::LocalHistoryPanel(EditorWindowModel& model, EditorTabModel& tab, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(u"Local History"_s);
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* title = new QLabel(u"Local History of \u201C"_s + tab.title() + u"\u201D"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    QString where = u"Versions are kept for 30 days."_s;
    // With no store the folder line is left out and the note stays one line long.
    if (const LocalHistoryStore* store = model.localHistory()) where += u"\n"_s + store->directory();
    auto* note = new QLabel(where, this);
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

} // namespace orvek
