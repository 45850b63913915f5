#include "OrvekUI/Plans/PlanView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <charconv>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString number(double value, int digits) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    return QString::fromLatin1(buffer, int(r.ptr - buffer));
}

void addNode(QTreeWidgetItem* parent, const PlanNode& node) {
    auto* item = new QTreeWidgetItem(parent);
    item->setText(0, node.physicalOp == node.logicalOp || node.logicalOp.isEmpty()
                         ? node.physicalOp
                         : node.physicalOp + u" ("_s + node.logicalOp + u')');
    item->setText(1, node.object.value_or(QString()));
    item->setText(2, number(node.estimatedRows, node.estimatedRows < 100 ? 1 : 0));
    item->setText(3, number(node.operatorCostPercent, 0) + u" %"_s);
    item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    for (const PlanNode& child : node.children)
        addNode(item, child);
}

} // namespace

PlanView::PlanView(std::vector<PlanDocument> documents, std::function<void(const PlanDocument&)> onSave, Mode,
                   QWidget* parent)
    : QWidget(parent)
    , m_documents(std::move(documents))
    , m_onSave(std::move(onSave))
    , m_choice(new QComboBox(this))
    , m_save(new QPushButton(u"Save Plan…"_s, this))
    , m_tree(new QTreeWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    for (size_t i = 0; i < m_documents.size(); ++i)
        m_choice->addItem(u"Plan "_s + QString::number(i + 1) +
                          (m_documents[i].isActual ? u" (actual)"_s : u" (estimated)"_s));
    m_choice->setVisible(m_documents.size() > 1);
    bar->addWidget(m_choice);
    bar->addStretch(1);
    m_save->setEnabled(bool(m_onSave) && !m_documents.empty());
    bar->addWidget(m_save);
    layout->addLayout(bar);
    m_tree->setHeaderLabels({u"Operator"_s, u"Object"_s, u"Estimated rows"_s, u"Cost"_s});
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(m_tree, 1);

    connect(m_choice, &QComboBox::currentIndexChanged, this, &PlanView::showDocument);
    connect(m_save, &QPushButton::clicked, this, [this] {
        const int i = current();
        if (m_onSave && i >= 0 && i < int(m_documents.size())) m_onSave(m_documents[size_t(i)]);
    });
    showDocument(0);
}

int PlanView::current() const {
    return m_documents.empty() ? -1 : std::max(0, m_choice->currentIndex());
}

void PlanView::setCurrent(int index) {
    m_choice->setCurrentIndex(index);
}

void PlanView::showDocument(int index) {
    m_tree->clear();
    if (index < 0 || index >= int(m_documents.size())) return;
    for (const PlanStatement& statement : m_documents[size_t(index)].statements) {
        auto* top = new QTreeWidgetItem(m_tree);
        top->setText(0, statement.text.simplified().left(200));
        top->setText(3, number(statement.costPercent, 0) + u" %"_s);
        top->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        if (statement.nodes) addNode(top, *statement.nodes);
    }
    m_tree->expandAll();
}

} // namespace orvek
