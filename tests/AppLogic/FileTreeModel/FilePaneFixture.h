#pragma once
// What the Files pane tests share: a real script folder in a temporary directory, the Trash under a
// throw-away XDG_DATA_HOME, an editor window on that folder, and a scheduler whose clock the test
// moves by hand: the window's and the tree's.

#include "AppLogic/FileTreeModel/FileTreeModel.h"
#include "AppLogic/Workspace/WorkspaceTestSupport.h"
#include "TextKit/ManualTimeSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <memory>

namespace orvek {
class EditorTabModel;
} // namespace orvek

namespace orvek::testing {

// Delayed actions run only when the test advances the clock, in the order they fall due.
struct ManualSchedule {
    std::shared_ptr<ManualTimeSource> source = ManualTimeSource::make();

    std::shared_ptr<TimeSource> time() const { return source; }
    void advance(double seconds) { source->advance(seconds); }
};

struct FilePane : ::testing::Test {
    Workspace ws;
    QTemporaryDir scripts;
    QTemporaryDir data; // the Trash lives under XDG_DATA_HOME
    QByteArray savedData = qgetenv("XDG_DATA_HOME");
    ManualSchedule clock;
    // The window reads the same clock as its tree.
    std::unique_ptr<EditorWindowModel> window = [this] {
        EditorWindowServices services = ws.services();
        services.env.time = clock.time();
        return std::make_unique<EditorWindowModel>(std::move(services));
    }();
    std::shared_ptr<FileOperations> operations;
    std::unique_ptr<FileTreeModel> model;

    // Folders end with "/".
    virtual std::vector<const char*> layout() const {
        return {"a/",     "a/inner/", "a/inner/deep.sql", "a/one.sql", "b/",       "b/two.sql",
                "empty/", "top.sql",  "sales.sql",        "setup.sql", "ssis.sql", "notes.txt"};
    }

    void SetUp() override {
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        for (const char* item : layout()) {
            const QString name = QString::fromUtf8(item);
            if (name.endsWith(u'/')) {
                QDir(scripts.path()).mkpath(name);
            } else {
                QFile f(p(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("select 1\n");
            }
        }
        if (!operations) operations = std::make_shared<FileOperations>();
        QCoro::waitFor(window->openFolder(scripts.path()));
        model = std::make_unique<FileTreeModel>(*window, operations, ws.defaults, clock.time(), false);
        QCoro::waitFor(model->rootChanged());
    }
    void TearDown() override {
        model.reset();
        if (savedData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedData);
    }

    QString p(const QString& relative) const {
        return relative.isEmpty() ? scripts.path() : scripts.path() + u'/' + relative;
    }
    QString rel(const QString& path) const {
        if (path == scripts.path()) return QStringLiteral(".");
        return path.startsWith(scripts.path() + u'/') ? path.mid(scripts.path().size() + 1) : path;
    }
    QSet<QString> paths(const QStringList& relatives) const {
        QSet<QString> out;
        for (const QString& r : relatives)
            out.insert(p(r));
        return out;
    }
    QStringList sorted(const QSet<QString>& set) const {
        QStringList out;
        for (const QString& path : set)
            out << rel(path);
        out.sort();
        return out;
    }
    QStringList selection() const { return sorted(model->selection()); }
    QStringList expanded() const { return sorted(model->expanded()); }
    QStringList ids() const {
        QStringList out;
        for (const auto& row : model->rows())
            out << QString(row.id)
                       .replace(scripts.path() + u'/', QString())
                       .replace(scripts.path(), QStringLiteral("."));
        return out;
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(p(relative)); }
    EditorTabModel* open(const QString& relative) {
        auto opened = QCoro::waitFor(window->openFile(p(relative)));
        EXPECT_TRUE(opened.has_value()) << relative.toStdString();
        return opened ? opened->tab : nullptr;
    }
    void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }
};

} // namespace orvek::testing
