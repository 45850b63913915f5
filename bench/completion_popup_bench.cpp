// Completion on demand on a large catalog, offscreen: from the complete command to the list shown,
// over a snapshot of 500 tables with 15,000 columns. Goal < 50 ms. The last line is
// "completion popup ms: X" (the median of 20 requests).
#include "OrvekUI/Editor/CompletionPopup.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLEditorServices.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvek;

namespace {

SchemaSnapshot catalog() {
    SchemaSnapshot s;
    s.databases = {QStringLiteral("Shop")};
    s.schemas = {QStringLiteral("dbo"), QStringLiteral("sales")};
    s.defaultSchema = QStringLiteral("dbo");
    s.database = QStringLiteral("Shop");
    for (int t = 0; t < 500; ++t) {
        SchemaObject o;
        o.schema = t % 5 == 0 ? QStringLiteral("sales") : QStringLiteral("dbo");
        o.name = QStringLiteral("Table%1").arg(t, 3, 10, QLatin1Char('0'));
        for (int c = 0; c < 30; ++c)
            o.columns.push_back(SchemaColumn{QStringLiteral("Column%1_%2").arg(t).arg(c),
                                             c % 2 ? QStringLiteral("int") : QStringLiteral("nvarchar(50)"),
                                             c % 3 == 0, c == 0, false});
        s.objects.push_back(std::move(o));
    }
    return s;
}

// Completion over the catalog, as a query tab on a server gives it.
class CatalogServices final : public SQLEditorServices {
public:
    explicit CatalogServices(SchemaSnapshot schema)
        : m_schema(std::move(schema)) {}
    EditorCompletionContext completionContext() const override {
        return EditorCompletionContext{m_schema, Snippets::builtIn()};
    }
    QDateTime now() const override { return {}; }

private:
    SchemaSnapshot m_schema;
};

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const SchemaSnapshot schema = catalog();
    SQLEditorControllerPrivate editor;
    editor.setServices(std::make_shared<CatalogServices>(schema));
    editor.textView()->resize(900, 600);
    editor.textView()->show();

    struct Place {
        QString text;
        const char* what;
    };
    const Place places[] = {
        {QStringLiteral("SELECT t.C FROM dbo.Table042 t JOIN dbo.Table117 u ON u.Column117_0 = t.Column42_0"),
         "columns after an alias"},
        {QStringLiteral("SELECT * FROM "), "tables after FROM"},
        {QStringLiteral("SELECT Column42_1 FROM dbo.Table042 WHERE Col"), "a column prefix in WHERE"},
    };
    double overall = 0;
    for (const Place& place : places) {
        editor.setText(place.text);
        const qsizetype caret = place.text.startsWith(QStringLiteral("SELECT t.C")) ? 10 : place.text.size();
        std::vector<double> times;
        for (int i = 0; i < 20; ++i) {
            editor.dismissCompletion();
            editor.setSelection({caret, caret});
            QCoreApplication::processEvents();
            QElapsedTimer t;
            t.start();
            editor.perform(KeyCommand::complete);
            while (!editor.completion().popup()->isVisible() && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            editor.completion().popup()->repaint();
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::sort(times.begin(), times.end());
        std::printf("complete to list shown, %s (%zu items): median %.1f ms, max %.1f ms (goal < 50)\n",
                    place.what, editor.completion().popup()->items().size(), times[times.size() / 2], times.back());
        overall = std::max(overall, times[times.size() / 2]);
    }
    std::printf("completion popup ms: %.1f\n", overall);
    return 0;
}
