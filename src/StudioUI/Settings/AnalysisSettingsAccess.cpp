#include "StudioUI/Settings/AnalysisSettingsAccess.h"

#include "StudioUI/Shell/WindowOpener.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

CodeAnalysisSettings AnalysisSettingsAccess::load() const {
    return store ? store->load() : CodeAnalysisSettings{};
}

bool AnalysisSettingsAccess::save(const CodeAnalysisSettings& settings, QWidget* window) const {
    bool saved = false;
    if (store) {
        const auto written = store->save(settings);
        saved = written.has_value();
        if (!written)
            WindowOpener::alert(u"Couldn't save the code analysis settings"_s, written.error().text, window);
    }
    // Also after a failure: the editors then go on with what the file holds.
    if (changed) changed();
    return saved;
}

} // namespace orvek
