/*
 * Closes and moves tabs inside one editor group. A tab that can be detached from the group just
 * leaves it, without a question; one that can't goes on to a prompted close. A drag carries the
 * group and tab as text, written by dragPayload and checked strictly by decodePayload before drop
 * acts on it. Detaching or moving may change which tabs both groups show, so the mirrors are
 * pruned afterwards.
 */
#include "StudioUI/Tabs/EditorGroupActions.h"

#include "AppLogic/Workspace/EditorPanes.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Tabs/EditorFileActions.h"

#include <QStringDecoder>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek::EditorGroupActions {

TabClosePrompts prompts(EditorHub& hub) {
    return EditorFileActions::prompts(hub);
}

QCoro::Task<bool> close(EditorHub& hub, EditorTabModel& tab, int group) {
    if (hub.editorPanes().detach(tab, group)) {
        hub.mirrors().prune();
        co_return true;
    }
    QCoro::Task<bool> closing = hub.editorPanes().closeTab(tab, prompts(hub));
    co_return co_await std::move(closing);
}

std::vector<EditorTabModel*> tabsToClose(EditorHub& hub, TabCloseScope scope, const EditorTabModel& tab,
                                         int group) {
    const std::vector<EditorTabModel*> members = hub.editorPanes().tabsInGroup(group);
    std::vector<EditorTabModel*> out;
    // Walks the panes' answer and tests membership, so the result keeps the order of that answer.
    for (EditorTabModel* t : hub.editorPanes().tabsToClose(scope, tab.id()))
        if (std::find(members.begin(), members.end(), t) != members.end()) out.push_back(t);
    return out;
}

void close(EditorHub& hub, TabCloseScope scope, const EditorTabModel& tab, int group) {
    std::vector<EditorTabModel*> rest;
    bool detached = false;
    // The list is a vector of its own, so detaching tabs in the loop can't disturb the iteration.
    for (EditorTabModel* t : tabsToClose(hub, scope, tab, group)) {
        if (hub.editorPanes().isInBothGroups(*t) && hub.editorPanes().detach(*t, group)) {
            detached = true;
            continue;
        }
        rest.push_back(t);
    }
    if (detached) hub.mirrors().prune();
    if (!rest.empty()) EditorFileActions::closeTabs(hub, std::move(rest));
}

QByteArray dragPayload(const EditorTabModel& tab, int group) {
    // Without braces, since decodePayload takes the bare 36-character form only.
    return (QString::number(group) + u'|' + tab.id().toString(QUuid::WithoutBraces).toUpper()).toUtf8();
}

std::optional<DraggedTab> decodePayload(const QByteArray& data) {
    // Stateless makes a sequence cut off at the end an error instead of holding it for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(data);
    if (utf8.hasError()) return std::nullopt;
    const QStringList pieces = text.split(u'|', Qt::SkipEmptyParts);
    if (pieces.size() != 2) return std::nullopt;
    bool ok = false;
    const int group = pieces[0].toInt(&ok, 10);
    if (!ok) return std::nullopt;
    // Only the 36-character form: no braces, nothing around it.
    if (pieces[1].size() != 36) return std::nullopt;
    // A malformed UUID comes back null, so this refuses both bad text and the null identifier.
    const QUuid id = QUuid::fromString(pieces[1]);
    if (id.isNull()) return std::nullopt;
    return DraggedTab{group, id};
}

void drop(EditorHub& hub, const QByteArray& data, int group) {
    const auto dragged = decodePayload(data);
    if (!dragged) return;
    hub.editorPanes().move(dragged->id, dragged->group, group);
    hub.mirrors().prune();
}

} // namespace orvek::EditorGroupActions
