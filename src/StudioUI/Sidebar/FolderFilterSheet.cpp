/*
 * Builds a small dialog around one text field and writes the result to the explorer model. The
 * field starts with the folder's present filter; apply() and clear() both store a filter, expand
 * the folder and accept, while Cancel rejects without touching the model.
 */
#include "StudioUI/Sidebar/FolderFilterSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FolderFilterSheet::FolderFilterSheet(ObjectExplorerModel& explorer, ExplorerNode node, QWidget* parent)
    : QDialog(parent)
    , m_explorer(&explorer)
    , m_node(std::move(node)) {
    setWindowTitle(u"Filter"_s);
    setFixedWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // Uses m_node, as the parameter `node` has already been moved from.
    auto* heading = new QLabel(u"Filter "_s + m_node.title, this);
    // A title with angle brackets is shown as it is; by default a label may take such text for
    // markup.
    heading->setTextFormat(Qt::PlainText);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(u"Name contains"_s);
    m_field->setText(explorer.folderFilter(m_node));
    layout->addWidget(m_field);
    auto* row = new QHBoxLayout;
    m_clear = new QPushButton(u"Clear Filter"_s, this);
    // Push buttons in a dialog are auto-default unless told otherwise. Turning that off here and
    // for Cancel keeps Return on Filter wherever the focus is.
    m_clear->setAutoDefault(false);
    row->addWidget(m_clear);
    row->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setAutoDefault(false);
    row->addWidget(m_cancel);
    m_filter = new QPushButton(u"Filter"_s, this);
    m_filter->setDefault(true);
    row->addWidget(m_filter);
    layout->addLayout(row);
    connect(m_filter, &QPushButton::clicked, this, &FolderFilterSheet::apply);
    connect(m_clear, &QPushButton::clicked, this, &FolderFilterSheet::clear);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_field->setFocus();
}

void FolderFilterSheet::apply() {
    // The model may have been destroyed while the dialog was open; the dialog then just closes.
    if (m_explorer) {
        m_explorer->setFolderFilter(m_field->text(), m_node);
        m_explorer->setExpanded(m_node, true, true);
    }
    accept();
}

void FolderFilterSheet::clear() {
    m_field->clear();
    if (m_explorer) {
        m_explorer->setFolderFilter(QString(), m_node);
        m_explorer->setExpanded(m_node, true, true);
    }
    accept();
}

} // namespace orvek
