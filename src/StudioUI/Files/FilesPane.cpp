#include "StudioUI/Files/FilesPane.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FilesPane::FilesPane(EditorWindowModel*, QWidget* parent)
    : QWidget(parent) {
    setAccessibleName(u"Files"_s);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(u"The Files pane isn't available in this version yet."_s, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    layout->addWidget(label, 1);
}

} // namespace orvek
