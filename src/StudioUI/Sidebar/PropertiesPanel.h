#pragma once
// Everything the catalog told about one object: name, kind, schema, database and every value of
// its catalog row, in a sheet with "Done".

#include "SQLKit/Explorer/ExplorerItem.h"

#include <QDialog>

#include <utility>
#include <vector>

namespace orvek {

class PropertiesPanel : public QDialog {
    Q_OBJECT
public:
    explicit PropertiesPanel(ExplorerItem item, QWidget* parent = nullptr);

    // (label, value) in the order shown.
    static std::vector<std::pair<QString, QString>> rows(const ExplorerItem& item);
    // "data_type" → "Data Type".
    static QString label(const QString& key);

private:
    ExplorerItem m_item;
};

} // namespace orvek
