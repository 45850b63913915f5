#pragma once
// The window-turn benchmark's cases. Each runs in a process of its own, prints what it saw and one
// line "longest turn ms: N" (and, where memory matters, "peak MB above input: N"), and returns its
// longest turn in milliseconds, or a negative number when it could not run.

namespace orvek::bench {

class TurnWatch;

// The views driven directly.
double viewResultSets(TurnWatch& watch);
double viewLargePlan(TurnWatch& watch);
double viewScripts(TurnWatch& watch);

// Through the window as main composes it.
double composedRunSets(TurnWatch& watch);
double composedTraceDocument(TurnWatch& watch);
double composedRunSets100k(TurnWatch& watch);
double composedLockedKeyring(TurnWatch& watch);
double composedHugeValue(TurnWatch& watch);
double composedEndlessValue(TurnWatch& watch);
double composedEndlessValueTls(TurnWatch& watch);
double composedCancelValue(TurnWatch& watch);
double composedCancelValueTls(TurnWatch& watch);
double composedBoundValue(TurnWatch& watch);
double composedBoundValueTls(TurnWatch& watch);
double composedHistoryLongLine(TurnWatch& watch);
double composedPlanStatements(TurnWatch& watch);
double composedPlanBranching(TurnWatch& watch);
double composedPlanLongText(TurnWatch& watch);
double composedSessionSave(TurnWatch& watch);
double composedSessionTyping(TurnWatch& watch);
double composedSaveLargeScript(TurnWatch& watch);
double composedSaveLongLine(TurnWatch& watch);
double composedSortLargeResult(TurnWatch& watch);
double composedTypeAfterOpen(TurnWatch& watch);
double composedPasteLarge(TurnWatch& watch);
double composedPasteWrapping(TurnWatch& watch);
double composedPasteForeign(TurnWatch& watch);
double composedCommentAll(TurnWatch& watch);
double composedReplaceAll(TurnWatch& watch);
double composedUndoCommentAll(TurnWatch& watch);
double composedUndoReplaceAll(TurnWatch& watch);
double composedRedoPaste(TurnWatch& watch);
double composedEditLongLine(TurnWatch& watch);
double composedOpenLargeScript(TurnWatch& watch);
double composedOpenThroughChooser(TurnWatch& watch);
double composedOpenLargeWithProgress(TurnWatch& watch);
double composedScriptMemory(TurnWatch& watch);

} // namespace orvek::bench
