// The editor's own files (favourites, snippets, session, folder, layout) are written for their owner
// only, in folders only the owner enters, whether new or left open by an earlier version.
#include "AppLogic/Workspace/EditorSessionStore.h"
#include "AppLogic/Workspace/FavoritesStore.h"
#include "TextKit/ManualTimeSource.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace orvek;

namespace {

// Gives 0 when the file can't be read, which matches neither 0600 nor 0700, so a missing file
// fails the test. The mask keeps the setuid, setgid and sticky bits, so a stray one shows too.
unsigned workspaceFileMode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return unsigned(info.st_mode & 07777);
}

} // namespace

TEST(WorkspaceFileModes, EveryEditorFileIsTheOwnersAlone) {
    // Under 022 a file made with the usual 0666 ends up as 0644. A stricter mask from the caller's
    // shell, such as 077, would hide a store that sets no mode itself.
    const mode_t previousUmask = ::umask(022);
    QTemporaryDir temp;
    // This folder doesn't exist yet, so the 0700 checked at the end comes from the stores that
    // make it.
    const QString folder = temp.filePath(QStringLiteral("support"));
    const EditorSessionStore session(folder);
    struct Case {
        const char* file;
        std::function<bool()> write;
    };
    const Case cases[] = {
        {"favorites.json",
         [&] {
             return FavoritesStore(folder, orvek::testing::ManualTimeSource::make()).save({}).has_value();
         }},
        {"snippets.json",
         [&] {
             return SnippetStore(folder, orvek::testing::ManualTimeSource::make()).saveUser({}).has_value();
         }},
        {"editor-session.json", [&] { return session.save({}).has_value(); }},
        {"editor-folder.json", [&] { return session.saveFolder(QStringLiteral("/tmp")).has_value(); }},
        {"editor-layout.json", [&] { return session.saveLayout(EditorLayoutState{}).has_value(); }},
    };
    // The new files come first: the second round needs them in place to widen them to 0644 before
    // each is written again.
    for (bool earlier : {false, true})
        for (const Case& c : cases) {
            const QString path = folder + u'/' + QString::fromLatin1(c.file);
            if (earlier) ::chmod(QFile::encodeName(path).constData(), 0644);
            ASSERT_TRUE(c.write()) << c.file;
            EXPECT_EQ(workspaceFileMode(path), 0600u) << c.file << (earlier ? ", was 0644" : ", new");
        }
    EXPECT_EQ(workspaceFileMode(folder), 0700u);
    ::umask(previousUmask);
}
