#pragma once
// What the New Snippet sheet tells the Snippets tab: a count of the snippets it saved, bumped after
// each one, so an open tab lists it at once. The composition makes one and hands it to the editor
// window's hub, whose sheets count into it, and to the settings window, whose tab follows it. Main
// thread only.

#include <QObject>

namespace orvek {

class SnippetSheetState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int saves() const { return m_saves; }
    // After the sheet added a snippet through the store (not when that failed).
    void noteSaved() {
        ++m_saves;
        Q_EMIT savesChanged();
    }

Q_SIGNALS:
    void savesChanged();

private:
    int m_saves = 0;
};

} // namespace orvek
