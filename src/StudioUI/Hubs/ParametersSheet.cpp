/*
 * Builds a dialog with type, value and NULL editors for each query parameter and hands the edited
 * list to a callback. The constructor keeps a copy of the parameters and appends one set of
 * editors per parameter in the same order, which rows() relies on to lay the edits over the copy.
 * present() opens the dialog without blocking and calls rows() only if it ends accepted.
 */
#include "StudioUI/Hubs/ParametersSheet.h"

#include "SQLKit/Parameters/QueryParameters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QLabel* captionLabel(const QString& text, QWidget* parent, bool bold) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

QStringList ParametersSheetView::typeChoices(const QString& current) {
    QStringList choices = QueryParameters::commonTypes();
    // A type outside the common list must be added, or setCurrentText would match no item and
    // leave the first common type selected. The match is case-sensitive, so another spelling of a
    // common type gets an entry of its own.
    if (!choices.contains(current)) choices.prepend(current);
    return choices;
}

ParametersSheetView::ParametersSheetView(const std::vector<QueryParameter>& initial, QWidget* parent)
    : QDialog(parent)
    , m_initial(initial) {
    setWindowTitle(u"Parameters"_s);
    setMinimumWidth(560);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    auto* title = new QLabel(u"Parameters"_s, this);
    QFont headline = title->font();
    headline.setBold(true);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    title->setFont(headline);
    stack->addWidget(title);

    auto* caption =
        captionLabel(u"Values are sent with sp_executesql, typed as chosen; the query text is not changed."_s,
                     this, false);
    caption->setForegroundRole(QPalette::PlaceholderText);
    caption->setWordWrap(true);
    stack->addWidget(caption);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    const QStringList headers{u"Name"_s, u"Type"_s, u"Value"_s, u"NULL"_s};
    for (int column = 0; column < headers.size(); ++column)
        grid->addWidget(captionLabel(headers[column], this, true), 0, column);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Row 0 holds the headers, so the first parameter sits in grid row 1 and the third in row 3.
    int row = 1;
    for (const QueryParameter& p : m_initial) {
        auto* name = new QLabel(p.name, this);
        name->setFont(mono);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(name, row, 0);

        Row widgets;
        widgets.type = new QComboBox(this);
        widgets.type->setAccessibleName(u"Type"_s);
        widgets.type->setFixedWidth(170);
        widgets.type->addItems(typeChoices(p.type));
        widgets.type->setCurrentText(p.type);
        grid->addWidget(widgets.type, row, 1);

        widgets.value = new QLineEdit(p.value, this);
        widgets.value->setPlaceholderText(u"Value"_s);
        widgets.value->setFixedWidth(240);
        // Set by hand because setChecked below runs before toggled is connected.
        widgets.value->setEnabled(!p.isNull);
        grid->addWidget(widgets.value, row, 2);

        widgets.isNull = new QCheckBox(this);
        widgets.isNull->setAccessibleName(u"NULL"_s);
        widgets.isNull->setChecked(p.isNull);
        QLineEdit* field = widgets.value;
        connect(widgets.isNull, &QCheckBox::toggled, field, [field](bool on) { field->setEnabled(!on); });
        grid->addWidget(widgets.isNull, row, 3);
        m_rowWidgets.push_back(widgets);
        ++row;
    }
    // Column 4 is empty, past the used columns 0 to 3, and takes the spare width so the editors
    // stay together.
    grid->setColumnStretch(4, 1);
    stack->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    // Otherwise Cancel would become the default button while focused, and Enter would press it
    // instead of Run.
    m_cancel->setAutoDefault(false);
    m_run = new QPushButton(u"Run"_s, this);
    m_run->setDefault(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_run);
    stack->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_run, &QPushButton::clicked, this, &QDialog::accept);
}

std::vector<QueryParameter> ParametersSheetView::rows() const {
    // Starting from the copy keeps what the sheet doesn't edit, such as the name. Ticking NULL
    // only disables the value field, so text typed earlier is still returned beside a true isNull.
    std::vector<QueryParameter> out = m_initial;
    for (std::size_t i = 0; i < out.size() && i < m_rowWidgets.size(); ++i) {
        out[i].type = m_rowWidgets[i].type->currentText();
        out[i].value = m_rowWidgets[i].value->text();
        out[i].isNull = m_rowWidgets[i].isNull->isChecked();
    }
    return out;
}

ParametersSheetView* ParametersSheet::present(const std::vector<QueryParameter>& parameters, QWidget* window,
                                              Completion completion) {
    if (!window) return nullptr;
    auto* sheet = new ParametersSheetView(parameters, window->window());
    // The sheet deletes itself after closing, so the returned pointer is good only until then.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    QPointer<ParametersSheetView> guarded(sheet);
    // The sheet has ended (hidden) before the completion runs.
    QObject::connect(sheet, &QDialog::finished, sheet, [guarded, completion](int result) {
        if (!guarded) return;
        // Stays empty on Cancel or Escape, which sets a dismissal apart from an accepted list that
        // has no parameters.
        std::optional<std::vector<QueryParameter>> answer;
        if (result == QDialog::Accepted) answer = guarded->rows();
        if (completion) completion(std::move(answer));
    });
    sheet->open();
    return sheet;
}

} // namespace orvek
