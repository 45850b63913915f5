/*
 * Shows a notice whose title and heading depend on whether the request is a restore, and which OK
 * closes.
 */
#include "StudioUI/Maintenance/MaintenanceSheet.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

MaintenanceSheet::MaintenanceSheet(MaintenanceRequest request, QWidget* parent)
    : QDialog(parent)
    , m_request(std::move(request)) {
    setWindowTitle(m_request.isRestore() ? u"Restore Database"_s : u"Back Up Database"_s);
    auto* layout = new QVBoxLayout(this);
    // The database name is read only when the request isn't a restore, so a backup request must
    // have it set.
    auto* heading = new QLabel(m_request.isRestore()
                                   ? u"Restore Database"_s
                                   : u"Back Up Database \u201C"_s + *m_request.backupDatabase + u"\u201D"_s);
    // Keeps a database name that looks like markup literal, where QLabel's automatic detection
    // could render it as rich text.
    heading->setTextFormat(Qt::PlainText);
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    auto* note = new QLabel(u"Backup and restore aren't available in this version yet."_s);
    note->setTextFormat(Qt::PlainText);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace orvek
