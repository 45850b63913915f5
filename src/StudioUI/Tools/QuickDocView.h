#pragma once
// The quick documentation card of one database object: its kind and three-part name, the object it
// belongs to, its dates, rows and description and, by what the load filled, its columns and keys,
// its parameters or the head of its definition. The card loads itself once, through the loader its
// opener gives, when first shown; a load that lands after the card is gone is dropped. Read-only:
// names, description, facts and definition are selectable so they can be copied. Main thread.

#include "AppLogic/DataTools/QuickDocs.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvek {

class QuickDocView : public QWidget {
    Q_OBJECT
public:
    // Nothing: no such object is visible to the login; an error: its text for the user.
    using Loaded = std::expected<std::optional<QuickDoc>, QString>;
    using Load = std::function<QCoro::Task<Loaded>()>;
    enum class State { loading, shown, message };

    static constexpr int cardWidth = 460;
    static constexpr int minimumHeight = 80;
    static constexpr int maximumHeight = 520;

    explicit QuickDocView(Load load, QWidget* parent = nullptr);

    // The name shown under the object's name for a catalog type code (compared exactly).
    static QString typeName(const QString& code);

    State state() const { return m_state; }
    const std::optional<QuickDoc>& doc() const { return m_doc; }
    const std::optional<QString>& message() const { return m_message; }
    // Every text the card shows, top to bottom, grid cells joined by a tab.
    QStringList lines() const;
    // The tooltips of the column markers, top to bottom.
    QStringList markerTips() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void start();
    void finish(Loaded loaded);
    void rebuild();
    void addSections(QVBoxLayout* column, const QuickDoc& doc);

    Load m_load;
    bool m_started = false;
    State m_state = State::loading;
    std::optional<QuickDoc> m_doc;
    std::optional<QString> m_message;
    QWidget* m_content = nullptr;
};

} // namespace orvek
