// Choosing what to compare and opening compare tabs.

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Workspace/CompareModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/LoadedFile.h"
#include "AppLogic/Workspace/TabRef.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <qcoro/qcorofuture.h>

namespace orvek {

// One side ready to compare, with the language it was found to have. Both sides carry one, but the
// compare tab takes the left one's.
struct EditorWindowModel::BuiltSide {
    CompareSide side;
    EditorLanguage language = EditorLanguage::sql;
};

namespace {

// Takes the title and text as they are at this moment. The id goes along so that the side can be
// traced to its tab; sides made from a file or loose text have none.
CompareSide sideOf(const EditorTabModel& tab) {
    return CompareSide(tab.title(), tab.text(), tab.id());
}

} // namespace

// The pointers belong to m_tabs, so use them before a tab can be closed and don't keep them.
std::vector<EditorTabModel*> EditorWindowModel::compareCandidates(const EditorTabModel& tab) const {
    std::vector<EditorTabModel*> out;
    for (const auto& candidate : m_tabs)
        if (candidate->kind().isQuery() && candidate->id() != tab.id()) out.push_back(candidate.get());
    return out;
}

EditorTabModel* EditorWindowModel::openCompare(const EditorTabModel& a, const EditorTabModel& b) {
    return openCompare(sideOf(a), sideOf(b), a.language());
}

EditorTabModel* EditorWindowModel::openCompare(const EditorTabModel& tab, const QString& text,
                                               const QString& title) {
    return openCompare(sideOf(tab), CompareSide(title, text, std::nullopt), tab.language());
}

EditorTabModel* EditorWindowModel::openCompare(CompareSide left, CompareSide right, EditorLanguage language) {
    CompareLookup lookup;
    lookup.window = this;
    // The lookup lives in the compare model and may be called late, so it holds a guarded pointer
    // and answers null once the window is gone.
    lookup.tab = [window = QPointer<EditorWindowModel>(this)](const QUuid& id) -> EditorTabModel* {
        return window ? window->tab(id) : nullptr;
    };
    // The model comes first because the new tab takes its title from it.
    auto model = std::make_unique<CompareModel>(std::move(left), std::move(right), language,
                                                std::move(lookup), m_env->timeSource());
    auto tab = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::compare, model->title(),
                                                QString(), std::nullopt, std::nullopt);
    tab->setLanguage(language);
    // The model points back at the tab that is about to own it. Handing the unique_ptr to adopt
    // moves only the ownership, not the tab, so this address stays right.
    model->tab = tab.get();
    tab->setCompare(std::move(model));
    return adopt(std::move(tab));
}

// Gives the remembered choice only while it can still be used. A tab that has closed reads as no
// choice, though the stored source is not cleared; a file is returned without checking that it
// exists.
std::optional<CompareSource> EditorWindowModel::compareSelection() const {
    const auto& source = m_compareSelectionBox.source;
    if (!source) return std::nullopt;
    if (source->kind == CompareSource::Kind::file) return source;
    const EditorTabModel* picked = tab(source->tabID);
    if (!picked || !picked->kind().isQuery()) return std::nullopt;
    return source;
}

std::optional<QString> EditorWindowModel::compareSelectionTitle() const {
    const auto source = compareSelection();
    if (!source) return std::nullopt;
    if (source->kind == CompareSource::Kind::file) return QFileInfo(source->fileURL).fileName();
    // Needs no null check, since compareSelection has just found this tab.
    return tab(source->tabID)->title();
}

void EditorWindowModel::selectForCompare(const CompareSource& source) {
    m_compareSelectionBox.source = source;
}

// Resolves a file that is open in a tab to that tab, so the two count as one thing. A tab's id is
// returned without checking that the tab is still open.
std::optional<QUuid> EditorWindowModel::compareTabID(const CompareSource& source) const {
    if (source.kind == CompareSource::Kind::tab) return source.tabID;
    if (const EditorTabModel* open = tabForFile(source.fileURL)) return open->id();
    return std::nullopt;
}

// Comparing the sources alone is not enough: if a.sql was chosen as a file and its open tab is
// offered next, the sources differ but both resolve to the same tab id, and the answer is false.
// When either has no tab, two different sources can be compared.
bool EditorWindowModel::canCompareWithSelected(const CompareSource& source) const {
    const auto selection = compareSelection();
    if (!selection || *selection == source) return false;
    const auto selected = compareTabID(*selection);
    if (!selected) return true;
    const auto other = compareTabID(source);
    if (!other) return true;
    return *selected != *other;
}

QCoro::Task<std::expected<EditorWindowModel::BuiltSide, FileTabError>>
EditorWindowModel::compareSide(CompareSource source) {
    // An open tab wins over the disk, so edits not yet saved are what gets compared.
    if (const auto id = compareTabID(source))
        if (const EditorTabModel* open = tab(*id)) co_return BuiltSide{sideOf(*open), open->language()};
    // A tab source that gets here has been closed, and it has no path to read instead.
    if (source.kind == CompareSource::Kind::tab)
        co_return std::unexpected(FileTabError::system(QStringLiteral("The file doesn't exist.")));
    const QString path = source.fileURL;
    // The path is copied into the job, and after the wait only locals are used, so this function
    // does not touch a window that closed meanwhile. compareWithSelected makes that check itself.
    auto reading = offMainThread([path] { return LoadedFile::read(path); });
    const auto loaded = co_await reading;
    if (!loaded) co_return std::unexpected(FileTabError::read(loaded.error()));
    co_return BuiltSide{CompareSide(QFileInfo(path).fileName(), loaded->text, std::nullopt),
                        editorLanguageFromUrl(QUrl::fromLocalFile(path))};
}

QCoro::Task<std::expected<TabRef, FileTabError>>
EditorWindowModel::compareWithSelected(CompareSource source) {
    const auto selection = compareSelection();
    // An empty TabRef without an error means nothing was opened, as it does when the window goes
    // away below.
    if (!selection || !canCompareWithSelected(source)) co_return TabRef();
    const CompareSource right = source;
    QPointer<EditorWindowModel> self(this);
    auto leftSide = compareSide(*selection);
    auto left = co_await leftSide;
    if (!left) co_return std::unexpected(left.error());
    // The window can be destroyed during either wait, so it is checked again after each before it
    // is used.
    if (!self) co_return TabRef();
    auto rightSide = self->compareSide(right);
    auto built = co_await rightSide;
    if (!built) co_return std::unexpected(built.error());
    if (!self) co_return TabRef();
    // Cleared only once both sides are built: after a failed read the choice is still there for
    // another try.
    self->m_compareSelectionBox.source.reset();
    co_return TabRef(self->openCompare(std::move(left->side), std::move(built->side), left->language));
}

} // namespace orvek
