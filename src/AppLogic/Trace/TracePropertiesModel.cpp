/*
 * Holds the setup being edited and the list of named setups, and moves both between memory and the
 * stores. An edit copies the current setup, changes the copy and hands it to setSetup, which
 * replaces the old one and signals only when something differs. Changes to the named setups run
 * through a copied list too, but the copy goes to the store first and becomes the model's list
 * only once saved. Starting a capture validates the setup, then writes it into the stored
 * connection.
 */
#include "AppLogic/Trace/TracePropertiesModel.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Spaces of every kind and tabs, not line breaks.
QString trimSpaces(const QString& text) {
    // The Unicode space category takes in no-break and other wide or narrow spaces. A text of line
    // breaks alone is left as it is and so doesn't count as empty.
    const auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

} // namespace

TracePropertiesModel::TracePropertiesModel(const SavedConnection& connection,
                                           std::shared_ptr<ConnectionStore> connectionStore,
                                           std::shared_ptr<SetupStore> setupStore, QObject* parent)
    : QObject(parent)
    , m_setup(connection.lastSetup.value_or(TraceSetup::defaultSetup()))
    , m_connectionID(connection.id)
    , m_connectionStore(std::move(connectionStore))
    , m_setupStore(std::move(setupStore)) {
    // A failed read leaves the list empty and keeps the reason, and that reason later blocks
    // saving and deleting named setups. The sheet itself still opens and can be edited.
    auto named = m_setupStore->load();
    if (named)
        m_namedSetups = std::move(*named);
    else
        m_storeError = u"Saved setups could not be read: "_s + named.error().description();
}

void TracePropertiesModel::setSetup(TraceSetup setup) {
    // Edits that change nothing, such as hiding a column already hidden, end here without a
    // signal.
    if (setup == m_setup) return;
    m_setup = std::move(setup);
    Q_EMIT setupChanged();
}

void TracePropertiesModel::setNamedSetups(std::vector<NamedSetup> list) {
    if (list == m_namedSetups) return;
    m_namedSetups = std::move(list);
    Q_EMIT namedSetupsChanged();
}

// --- Events.

void TracePropertiesModel::toggle(EventKind kind) {
    TraceSetup changed = m_setup;
    // erase gives the number of elements removed, so 0 means the event wasn't chosen and has to be
    // added.
    if (!changed.events.erase(kind)) changed.events.insert(kind);
    setSetup(std::move(changed));
}

void TracePropertiesModel::setGroup(EventGroup group, bool on) {
    TraceSetup changed = m_setup;
    // Only this group's events are touched; what is chosen in other groups stays.
    for (EventKind kind : EventGroups::events(group)) {
        if (on)
            changed.events.insert(kind);
        else
            changed.events.erase(kind);
    }
    setSetup(std::move(changed));
}

GroupState TracePropertiesModel::groupState(EventGroup group) const {
    const std::vector<EventKind> kinds = EventGroups::events(group);
    const auto chosen = std::count_if(kinds.begin(), kinds.end(),
                                      [this](EventKind kind) { return m_setup.events.contains(kind); });
    // Tested before the comparison with the group's size, so a group without events reads as none,
    // not all.
    if (chosen == 0) return GroupState::none;
    return std::size_t(chosen) == kinds.size() ? GroupState::all : GroupState::some;
}

// --- Columns.

std::vector<Column> TracePropertiesModel::hiddenColumns() const {
    std::vector<Column> hidden;
    for (Column column : Columns::allCases)
        if (std::find(m_setup.visibleColumns.begin(), m_setup.visibleColumns.end(), column) ==
            m_setup.visibleColumns.end())
            hidden.push_back(column);
    return hidden;
}

void TracePropertiesModel::showColumn(Column column) {
    const auto& visible = m_setup.visibleColumns;
    // A column already shown keeps its place, and the list gets no duplicate.
    if (std::find(visible.begin(), visible.end(), column) != visible.end()) return;
    TraceSetup changed = m_setup;
    changed.visibleColumns.push_back(column);
    setSetup(std::move(changed));
}

void TracePropertiesModel::hideColumn(Column column) {
    TraceSetup changed = m_setup;
    std::erase(changed.visibleColumns, column);
    setSetup(std::move(changed));
}

// The destination is a gap in the numbering before the move. With columns 0 1 2 3 4, offsets {1,
// 3} and destination 4, the block is 1 3, the rest is 0 2 4 and two moved columns lay before the
// gap; the block goes in at 4 - 2 = 2, giving 0 2 1 3 4. Offsets outside the list match nothing.
void TracePropertiesModel::moveColumns(const QSet<int>& offsets, int destination) {
    const std::vector<Column>& columns = m_setup.visibleColumns;
    std::vector<Column> block;
    std::vector<Column> rest;
    int before = 0; // moved offsets in front of the destination
    for (int i = 0; i < int(columns.size()); ++i) {
        if (offsets.contains(i)) {
            block.push_back(columns[std::size_t(i)]);
            if (i < destination) ++before;
        } else {
            rest.push_back(columns[std::size_t(i)]);
        }
    }
    // The clamp keeps the insertion inside the remaining columns when the destination lies outside
    // the list.
    const int at = std::clamp(destination - before, 0, int(rest.size()));
    rest.insert(rest.begin() + at, block.begin(), block.end());
    TraceSetup changed = m_setup;
    changed.visibleColumns = std::move(rest);
    setSetup(std::move(changed));
}

// --- Server-side filters.

std::vector<ColumnFilter>::iterator TracePropertiesModel::filterOf(TraceSetup& setup,
                                                                   FilterColumn column) const {
    // The iterator points into the setup passed in, so callers pass their working copy and must
    // not use it after filters are added or removed.
    return std::find_if(setup.filters.begin(), setup.filters.end(),
                        [column](const ColumnFilter& filter) { return filter.column == column; });
}

// A filter with no conditions that doesn't exclude empty values restricts nothing, so it is taken
// out rather than kept as an empty entry.
void TracePropertiesModel::dropIfEmpty(TraceSetup& setup, std::size_t position) {
    const ColumnFilter& filter = setup.filters[position];
    if (filter.conditions.empty() && !filter.excludeEmpty)
        setup.filters.erase(setup.filters.begin() + std::ptrdiff_t(position));
}

void TracePropertiesModel::addCondition(const FilterCondition& condition, FilterColumn column) {
    TraceSetup changed = m_setup;
    if (auto filter = filterOf(changed, column); filter != changed.filters.end())
        filter->conditions.push_back(condition);
    else
        changed.filters.push_back(ColumnFilter{column, {condition}, false});
    setSetup(std::move(changed));
}

void TracePropertiesModel::removeCondition(int offset, FilterColumn column) {
    TraceSetup changed = m_setup;
    const auto filter = filterOf(changed, column);
    // An unknown column or an offset out of range leaves the setup as it was.
    if (filter == changed.filters.end() || offset < 0 || offset >= int(filter->conditions.size())) return;
    filter->conditions.erase(filter->conditions.begin() + offset);
    dropIfEmpty(changed, std::size_t(filter - changed.filters.begin()));
    setSetup(std::move(changed));
}

void TracePropertiesModel::setExcludeEmpty(bool exclude, FilterColumn column) {
    TraceSetup changed = m_setup;
    if (auto filter = filterOf(changed, column); filter != changed.filters.end()) {
        // Clearing the flag can leave a filter without any content, hence the check that follows.
        // A column without a filter gets one only when the flag is turned on.
        filter->excludeEmpty = exclude;
        dropIfEmpty(changed, std::size_t(filter - changed.filters.begin()));
    } else if (exclude) {
        changed.filters.push_back(ColumnFilter{column, {}, true});
    } else {
        return;
    }
    setSetup(std::move(changed));
}

// --- Checking, running and named setups.

std::optional<QString> TracePropertiesModel::validationError() const {
    if (m_setup.events.empty()) return u"Select at least one event."_s;
    if (m_setup.visibleColumns.empty()) return u"Show at least one column."_s;
    for (const ColumnFilter& filter : m_setup.filters) {
        for (const FilterCondition& condition : filter.conditions) {
            // A condition that holds no text must hold a number: std::get throws for anything
            // else.
            if (const auto* text = std::get_if<TextCondition>(&condition)) {
                // Trimming serves the check only; the stored pattern keeps its outer spaces.
                if (trimSpaces(text->pattern).isEmpty()) return u"Filter values can't be empty."_s;
            } else if (std::get<NumberCondition>(condition).value < 0) {
                return u"Filter numbers can't be negative."_s;
            }
        }
    }
    return std::nullopt;
}

TracePropertiesModel::Result<TraceSetup> TracePropertiesModel::commitForRun() {
    if (const auto problem = validationError()) return std::unexpected(ValidationError{*problem});
    // The list is read afresh because save takes all connections: the others go back as they are
    // stored now. If reading or saving fails, the caller gets the error and no setup.
    auto connections = m_connectionStore->load();
    if (!connections) return std::unexpected(connections.error());
    const auto it = std::find_if(connections->begin(), connections->end(),
                                 [this](const SavedConnection& c) { return c.id == m_connectionID; });
    if (it != connections->end()) { // a connection deleted meanwhile is left deleted
        it->lastSetup = m_setup;
        if (auto saved = m_connectionStore->save(*connections); !saved) return std::unexpected(saved.error());
    }
    return m_setup;
}

// The named setups that could not be read are still on disk: a list built without them would
// replace them all.
std::optional<ValidationError> TracePropertiesModel::refusedWithoutNamedSetups() const {
    // The error is set only in the constructor, so a refusal lasts as long as this model does.
    if (!m_storeError) return std::nullopt;
    return ValidationError{u"The saved setups could not be read, so they can't be changed now. "
                           u"Fix or remove setups.json, then open the properties again."_s};
}

TracePropertiesModel::Result<void> TracePropertiesModel::saveAsNamed(const QString& name) {
    const QString trimmed = trimSpaces(name);
    if (trimmed.isEmpty()) return std::unexpected(ValidationError{u"Give the setup a name."_s});
    if (auto refused = refusedWithoutNamedSetups()) return std::unexpected(*refused);
    std::vector<NamedSetup> list = m_namedSetups;
    const auto it = std::find_if(list.begin(), list.end(), [&trimmed](const NamedSetup& named) {
        // Compared after trimming, so " Slow " finds "slow". The entry found keeps its id and the
        // spelling of its name; only its setup is replaced.
        return named.name.compare(trimmed, Qt::CaseInsensitive) == 0;
    });
    if (it != list.end())
        it->setup = m_setup;
    else
        list.emplace_back(QUuid::createUuid(), trimmed, m_setup);
    // On failure the model's list stays as it was, and no signal is sent.
    if (auto saved = m_setupStore->save(list); !saved) return std::unexpected(saved.error());
    setNamedSetups(std::move(list));
    return {};
}

void TracePropertiesModel::load(const QUuid& namedSetupID) {
    const auto it =
        std::find_if(m_namedSetups.begin(), m_namedSetups.end(),
                     [&namedSetupID](const NamedSetup& named) { return named.id == namedSetupID; });
    // The setup is copied, so later edits don't reach the named one. An unknown id changes
    // nothing.
    if (it != m_namedSetups.end()) setSetup(it->setup);
}

TracePropertiesModel::Result<void> TracePropertiesModel::deleteNamed(const QUuid& namedSetupID) {
    if (auto refused = refusedWithoutNamedSetups()) return std::unexpected(*refused);
    std::vector<NamedSetup> list = m_namedSetups;
    // With an unknown id the unchanged list is still saved, but setNamedSetups then sees no
    // difference and doesn't signal.
    std::erase_if(list, [&namedSetupID](const NamedSetup& named) { return named.id == namedSetupID; });
    if (auto saved = m_setupStore->save(list); !saved) return std::unexpected(saved.error());
    setNamedSetups(std::move(list));
    return {};
}

} // namespace orvek
