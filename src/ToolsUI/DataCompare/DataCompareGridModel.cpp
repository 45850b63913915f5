#include "ToolsUI/DataCompare/DataCompareGridModel.h"

#include "SQLKit/Results/ValueSummary.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QApplication>
#include <QFont>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

DataCompareGridModel::DataCompareGridModel(QObject* parent)
    : QAbstractTableModel(parent)
    , m_palette(QApplication::palette()) {}

void DataCompareGridModel::setRows(const DataCompareLayout& layout, const std::vector<DataDifference>& rows) {
    beginResetModel();
    m_columns.clear();
    for (const EditColumn& c : layout.columns)
        m_columns.push_back(c.name);
    m_listed = qsizetype(rows.size());
    const auto kept = std::min<std::size_t>(rows.size(), shownLimit);
    m_rows.assign(rows.begin(), rows.begin() + std::ptrdiff_t(kept));
    endResetModel();
}

void DataCompareGridModel::setPalette(const QPalette& palette) {
    m_palette = palette;
    if (!m_rows.empty()) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

int DataCompareGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DataCompareGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size()) + 1;
}

QString DataCompareGridModel::cellText(const DataDifference& difference, int column) {
    const auto side = [column](const std::optional<CellRow>& values) -> std::optional<QString> {
        if (!values) return std::nullopt;
        if (column < 0 || std::size_t(column) >= values->size()) return QString();
        return ValueSummary::display((*values)[std::size_t(column)]);
    };
    const std::optional<QString> source = side(difference.source);
    const std::optional<QString> target = side(difference.target);
    if (std::ranges::find(difference.changed, column) != difference.changed.end())
        return source.value_or(QString()) + u" \u2192 "_s + target.value_or(QString());
    if (source) return *source;
    return target.value_or(QString());
}

QVariant DataCompareGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const DataDifference& d = m_rows[std::size_t(index.row())];
    using Kind = DataDifference::Kind;
    using Tone = ToolLabel::Tone;
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole:
            return DataDifference::title(d.kind);
        case Qt::ForegroundRole: {
            const Tone tone = d.kind == Kind::onlyInSource   ? Tone::green
                              : d.kind == Kind::onlyInTarget ? Tone::red
                                                             : Tone::orange;
            return ToolLabel::colour(tone, m_palette);
        }
        case Qt::FontRole:
            return ToolFonts::caption(QApplication::font());
        default:
            return {};
        }
    }
    const int column = index.column() - 1;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(d, column);
    case Qt::ToolTipRole:
        return cellText(d, column);
    case Qt::ForegroundRole:
        return std::ranges::find(d.changed, column) != d.changed.end()
                   ? ToolLabel::colour(Tone::orange, m_palette)
                   : m_palette.color(QPalette::Text);
    case Qt::FontRole:
        return ToolFonts::mono(QApplication::font());
    default:
        return {};
    }
}

QVariant DataCompareGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole)
        return section == 0 || std::size_t(section) > m_columns.size() ? QString()
                                                                       : m_columns[std::size_t(section - 1)];
    if (role == Qt::FontRole) {
        QFont f = QApplication::font();
        f.setBold(true);
        return f;
    }
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

} // namespace orvek
