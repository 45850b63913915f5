#pragma once
// The model of a compare tab: two texts side by side with their line differences. A side taken
// from an editor tab follows it: the first change of the window's tab list or of a followed tab's
// text or title schedules one refresh `debounce` later, which takes the tabs' present text and
// title (a tab that is gone freezes its side for good) and computes the diff again when a text
// changed. The waits run on the time source handed in. Main thread only.

#include "SQLKit/Diff/TextDiff.h"
#include "SQLKit/Language/EditorLanguage.h"
#include "TextKit/TimeSource.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class EditorTabList;
class EditorTabModel;

struct CompareSide {
    QString title;
    QString text;
    std::optional<QUuid> sourceID; // the followed tab; none for a fixed text
    bool isClosed = false;         // the followed tab is gone: frozen from then on

    CompareSide() = default;
    CompareSide(QString title, QString text, std::optional<QUuid> sourceID)
        : title(std::move(title))
        , text(std::move(text))
        , sourceID(sourceID) {}
    bool operator==(const CompareSide&) const = default;
};

// How a compare finds the tabs it follows; the window's tab list is watched for closes.
struct CompareLookup {
    std::function<EditorTabModel*(const QUuid&)> tab;
    QPointer<EditorTabList> window; // none: only the tabs' own changes are watched
};

class CompareModel : public QObject {
    Q_OBJECT
public:
    CompareModel(CompareSide left, CompareSide right, EditorLanguage language, CompareLookup lookup,
                 std::shared_ptr<TimeSource> time, QObject* parent = nullptr);
    ~CompareModel() override;

    const CompareSide& left() const { return m_left; }
    const CompareSide& right() const { return m_right; }
    const TextDiff::Options& options() const { return m_options; }
    // A different value computes the diff again at once.
    void setOptions(TextDiff::Options options);
    const TextDiff& diff() const { return m_diff; }
    std::optional<qsizetype> currentHunk() const { return m_currentHunk; }
    EditorLanguage language() const { return m_language; }
    int revision() const { return m_revision; }

    // The delay between a change of a followed tab and the refresh; applies to the next schedule.
    std::chrono::milliseconds debounce{300};
    // The compare tab showing this model; retitled when the sides change.
    QPointer<EditorTabModel> tab;

    // "<left> ↔ <right>".
    QString title() const;
    // "<title> was closed" for each closed side, left first, joined by " · "; none while both follow.
    std::optional<QString> notice() const;

    void swapSides();
    // The next or previous difference, without wrapping round; none when there is none.
    std::optional<TextDiff::Hunk> nextDifference();
    std::optional<TextDiff::Hunk> previousDifference();
    // Brings both sides up to date now, cancelling a scheduled refresh.
    void refreshNow();

Q_SIGNALS:
    void leftChanged();
    void rightChanged();
    void optionsChanged();
    void diffChanged();
    void currentHunkChanged();
    void revisionChanged();

private:
    void recompute();
    CompareSide update(const CompareSide& side) const;
    void observeSources();
    void stopObserving();
    void scheduleRefresh();
    void setLeft(CompareSide side);
    void setRight(CompareSide side);
    void setCurrentHunk(std::optional<qsizetype> index);
    void retitle();

    CompareSide m_left;
    CompareSide m_right;
    TextDiff::Options m_options;
    TextDiff m_diff;
    std::optional<qsizetype> m_currentHunk;
    EditorLanguage m_language;
    int m_revision = 0;
    CompareLookup m_lookup;
    std::shared_ptr<TimeSource> m_time;
    TimeSource::Cancel m_pending; // the scheduled refresh, while one waits
    std::vector<QMetaObject::Connection> m_tracking;
};

} // namespace orvek
