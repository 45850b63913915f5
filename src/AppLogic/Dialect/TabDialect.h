#pragma once
// Per editor tab: whether its text looks like a foreign SQL dialect, and from that whether the tab's
// T-SQL checks run and whether it shows a banner saying they are off. Main thread only.

#include "SQLKit/Dialect/DialectTracker.h"
#include "SQLKit/Language/EditorLanguage.h"

#include <QObject>
#include <QString>

#include <optional>
#include <variant>

namespace orvek {

class TabDialect : public QObject {
    Q_OBJECT
public:
    struct Deferred {
        double seconds = 0; // call again after this long
        bool operator==(const Deferred&) const = default;
    };
    struct Changed {
        bool operator==(const Changed&) const = default;
    };
    struct Unchanged {
        bool operator==(const Unchanged&) const = default;
    };
    using Outcome = std::variant<Deferred, Changed, Unchanged>;
    // A judgement is due: the caller sniffs `judgedPart` of the text and hands the guess to `finishJudging`.
    struct Judge {
        bool operator==(const Judge&) const = default;
    };
    using Start = std::variant<Deferred, Judge, Unchanged>;

    // Texts longer than this are judged on their first this many characters.
    static constexpr qsizetype sniffLimit = 200000;

    explicit TabDialect(QObject* parent = nullptr);

    const DialectTracker& tracker() const { return m_tracker; }
    bool forcedTSQL() const { return m_forcedTSQL; }
    bool bannerDismissed() const { return m_bannerDismissed; }

    std::optional<SQLDialect> foreign() const;
    bool tsqlChecksOn() const;
    bool showsBanner() const;
    QString bannerText() const;

    Outcome textChanged(QStringView text, DialectTracker::Clock::time_point now, EditorLanguage language);
    // textChanged in two halves, so the sniffing itself can run on another thread: the first says
    // whether a judgement is due and, when it is, records the detection time; the second applies the
    // guess made of the text meanwhile (and ignores it once the tab is checked as T-SQL regardless).
    Start startJudging(DialectTracker::Clock::time_point now, EditorLanguage language);
    Outcome finishJudging(const DialectGuess& guess);
    // The part of a text that is judged: all of it, or its first sniffLimit characters.
    static QStringView judgedPart(QStringView text);
    void checkAsTSQL();
    void dismissBanner();

Q_SIGNALS:
    void trackerChanged();
    void forcedTSQLChanged();
    void bannerDismissedChanged();

private:
    void setBannerDismissed(bool value);

    DialectTracker m_tracker;
    bool m_forcedTSQL = false;
    bool m_bannerDismissed = false;
};

} // namespace orvek
