// Selection in the Files pane: clicks with their modifiers, the left and right arrows,
// type-to-select, the folder new items go into, and the Copy Path text.

#include "AppLogic/FileTreeModel/FileTreeModel.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QCoro::Task<> FileTreeModel::click(QString path, bool command, bool shift) {
    QPointer<FileTreeModel> self(this);
    const QString key = pathKey(path);
    const std::optional<FileEntry> item = entry(key);
    if (!item) co_return;
    if (shift && m_clickAnchor) {
        QStringList order;
        for (const FileEntry& visible : visibleEntries())
            order << pathKey(visible.url);
        const qsizetype anchor = order.indexOf(*m_clickAnchor);
        const qsizetype clicked = order.indexOf(key);
        // An anchor hidden under a closed folder, or gone, makes this a click without shift.
        if (anchor >= 0 && clicked >= 0) {
            QSet<QString> range;
            for (qsizetype i = std::min(anchor, clicked); i <= std::max(anchor, clicked); ++i)
                range.insert(order[i]);
            setSelection(std::move(range));
            co_return;
        }
    }
    m_clickAnchor = key;
    if (command) {
        QSet<QString> selection = m_selection;
        if (!selection.remove(key)) selection.insert(key);
        setSelection(std::move(selection));
        co_return;
    }
    setSelection({key});
    if (!item->isDirectory) co_return;
    if (m_expanded.contains(key)) {
        collapse(key);
        co_return;
    }
    auto expanding = expand(key);
    co_await std::move(expanding);
}

QCoro::Task<> FileTreeModel::moveRight() {
    const QStringList selected = selectedURLs();
    if (selected.isEmpty()) co_return;
    const std::optional<FileEntry> item = entry(selected.first());
    if (!item || !item->isDirectory) co_return;
    const QString key = pathKey(item->url);
    if (!m_expanded.contains(key)) {
        auto expanding = expand(key);
        co_await std::move(expanding);
        co_return;
    }
    if (const auto it = m_listings.find(key); it != m_listings.end() && !it->empty())
        setSelection({pathKey(it->front().url)});
}

QCoro::Task<> FileTreeModel::moveLeft() {
    const QStringList selected = selectedURLs();
    if (selected.isEmpty()) co_return;
    const std::optional<FileEntry> item = entry(selected.first());
    if (!item) co_return;
    const QString key = pathKey(item->url);
    if (m_expanded.contains(key)) {
        collapse(key);
        co_return;
    }
    const QString parent = QFileInfo(key).path();
    if (m_root && parent == *m_root) co_return; // the root itself is never selected
    if (!entry(parent)) co_return;
    setSelection({parent});
}

void FileTreeModel::typeSelect(const QString& text, double time) {
    if (time - m_lastTyped > typeSelectGap) m_typed.clear();
    m_lastTyped = time;
    m_typed += text.toLower();
    const std::vector<FileEntry> entries = visibleEntries();
    if (entries.empty()) return;
    std::optional<std::size_t> current;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (m_selection.contains(pathKey(entries[i].url))) {
            current = i;
            break;
        }
    }
    // The first key moves on past the current row; further keys refine the match from it.
    const bool firstKey = m_typed.toUcs4().size() == 1;
    const std::size_t start = !current ? 0 : firstKey ? *current + 1 : *current;
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const FileEntry& candidate = entries[(start + n) % entries.size()];
        if (candidate.name.toLower().startsWith(m_typed)) {
            setSelection({pathKey(candidate.url)});
            return;
        }
    }
}

std::optional<QString> FileTreeModel::targetFolder() const {
    QString candidate;
    if (const QStringList selected = selectedURLs(); !selected.isEmpty()) {
        candidate = selected.first();
    } else if (!m_selection.isEmpty()) {
        candidate = *std::min_element(m_selection.begin(), m_selection.end());
    } else {
        return m_root;
    }
    candidate = pathKey(candidate);
    if (QFileInfo(candidate).isDir()) return candidate;
    return QFileInfo(candidate).path();
}

QString FileTreeModel::paths(const QStringList& items, bool relative) const {
    QStringList lines;
    for (const QString& item : items) {
        if (!relative) {
            lines << pathKey(item);
            continue;
        }
        const QString path = QDir::cleanPath(item);
        const QString base = QDir::cleanPath(m_root.value_or(item));
        if (path == base) {
            lines << u"."_s;
            continue;
        }
        const QString prefix = base.endsWith(u'/') ? base : base + u'/';
        lines << (path.startsWith(prefix) ? path.mid(prefix.size()) : path);
    }
    return lines.join(u'\n');
}

} // namespace orvek
