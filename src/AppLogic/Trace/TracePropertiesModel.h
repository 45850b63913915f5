#pragma once
// The properties sheet of a live trace: the setup being edited (captured events, shown columns and
// their order, server-side filters), its validation, storing it as the connection's last setup when
// the capture starts, and the user's named setups. Main thread; the stores are read and written
// synchronously.

#include "AppLogic/Environment/AppError.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/NamedSetup.h"
#include "Persistence/SavedConnection.h"
#include "Persistence/SetupStore.h"
#include "Persistence/TraceSetup.h"
#include "ProfilerCore/EventCatalog.h"

#include <QObject>
#include <QSet>
#include <QUuid>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

// How many of an event group's events a setup captures: the group's tri-state check box.
enum class GroupState { none, some, all };

class TracePropertiesModel : public QObject {
    Q_OBJECT
public:
    template <typename T>
    using Result = std::expected<T, AppError>;

    // Opens on the connection's last setup, else the default one; reads the named setups now.
    TracePropertiesModel(const SavedConnection& connection, std::shared_ptr<ConnectionStore> connectionStore,
                         std::shared_ptr<SetupStore> setupStore, QObject* parent = nullptr);

    const TraceSetup& setup() const { return m_setup; }
    void setSetup(TraceSetup setup);
    const std::vector<NamedSetup>& namedSetups() const { return m_namedSetups; }
    // Why the named setups could not be read when the sheet opened; none when they could.
    const std::optional<QString>& storeError() const { return m_storeError; }
    const QUuid& connectionID() const { return m_connectionID; }

    // --- Events.
    void toggle(EventKind kind);
    void setGroup(EventGroup group, bool on);
    GroupState groupState(EventGroup group) const;

    // --- Columns.
    std::vector<Column> hiddenColumns() const; // in the full list's order
    void showColumn(Column column);            // appended at the end
    void hideColumn(Column column);
    // Moves the columns at `offsets` (numbered before the move) as one block to `destination`.
    void moveColumns(const QSet<int>& offsets, int destination);

    // --- Server-side filters: one per column.
    void addCondition(const FilterCondition& condition, FilterColumn column);
    void removeCondition(int offset, FilterColumn column);
    void setExcludeEmpty(bool exclude, FilterColumn column);

    // --- Checking, running and named setups.
    // The first problem of the setup; none when it can run.
    std::optional<QString> validationError() const;
    // Validates, stores the setup as the connection's last setup and gives it back.
    Result<TraceSetup> commitForRun();
    // Saves the setup under the name; a name already there (any letter case) takes the new setup.
    Result<void> saveAsNamed(const QString& name);
    void load(const QUuid& namedSetupID);
    Result<void> deleteNamed(const QUuid& namedSetupID);

Q_SIGNALS:
    void setupChanged();
    void namedSetupsChanged();
    void storeErrorChanged();

private:
    std::vector<ColumnFilter>::iterator filterOf(TraceSetup& setup, FilterColumn column) const;
    static void dropIfEmpty(TraceSetup& setup, std::size_t position);
    void setNamedSetups(std::vector<NamedSetup> list);
    std::optional<ValidationError> refusedWithoutNamedSetups() const;

    TraceSetup m_setup;
    std::vector<NamedSetup> m_namedSetups;
    std::optional<QString> m_storeError;
    QUuid m_connectionID;
    std::shared_ptr<ConnectionStore> m_connectionStore;
    std::shared_ptr<SetupStore> m_setupStore;
};

} // namespace orvek
