#pragma once
// What the application-wide menu items do, whichever window is in front: the studio implements it;
// tests hand in one that counts. Main thread only.

class QWidget;

namespace orvek {

class StudioCommandActions {
public:
    virtual void showSettingsWindow() = 0;
    // The quit road: its questions first, the end of the process only on their yes.
    virtual void requestQuit() = 0;
    virtual void showAbout() = 0;
    virtual void checkForUpdates() = 0;
    // Asks which server to monitor, over `window` (the window whose menu the user chose it in;
    // none: the active one), and opens its window.
    virtual void chooseActivityMonitor(QWidget* window) = 0;
    // Asks which server to trace, over `window` (the window whose menu the user chose it in; none:
    // the editor window), and opens its live trace window.
    virtual void chooseProfilerTrace(QWidget* window) = 0;

protected:
    ~StudioCommandActions() = default;
};

} // namespace orvek
