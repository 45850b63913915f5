#pragma once
// An alert, a file chooser and a pop-up menu as values: what Modal shows, records in a test host
// and answers.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orvek {

// Whether the text in an alert's field lets its first button be pressed. Two alerts are equal when
// both have a check or neither has: what a check answers is seen by calling it.
struct ModalTextCheck {
    std::function<bool(const QString&)> accepts;

    explicit operator bool() const { return bool(accepts); }
    // Without a check every text passes.
    bool operator()(const QString& text) const { return !accepts || accepts(text); }
    bool operator==(const ModalTextCheck& other) const { return bool(accepts) == bool(other.accepts); }
};

struct ModalAlert {
    enum class Style { informational, warning, critical };

    QString title; // the dialog's window title; empty: the application's name
    QString text;  // the bold message
    QString informativeText;
    QStringList buttons;  // in the order they are added: the first answers 1000, the next 1001…
    QString checkBoxText; // empty: no check box
    bool checkBoxChecked = false;
    Style style = Style::warning;
    std::optional<QString> textField; // an accessory text field holding this text, focused first
    QString textFieldPlaceholder;     // shown in the empty field
    QString textFieldAccessibleName;  // what a screen reader calls the field
    // Set: the first button is enabled only while the field's text passes, so neither a click nor
    // Return can press it before.
    ModalTextCheck textAccepted;
    // Non-empty: an accessory pop-up of these items, `popUpIndex` chosen first; the answer says
    // which one was chosen.
    QStringList popUpItems;
    int popUpIndex = 0;

    bool operator==(const ModalAlert&) const = default;
};

// A modal response: Cancel 0, OK 1, an alert's buttons 1000, 1001… in the order added.
struct ModalAnswer {
    static constexpr int cancel = 0;
    static constexpr int ok = 1;
    static constexpr int firstButton = 1000;

    int response = cancel;
    bool checkBoxChecked = false; // the alert's check box when it was dismissed
    QString text;                 // the accessory text field's text as typed
    int popUpIndex = -1;          // the accessory pop-up's chosen item; -1 without one

    bool isButton(int index) const { return response == firstButton + index; }
    bool operator==(const ModalAnswer&) const = default;
};

// A file chooser as a value.
struct ModalFileRequest {
    enum class Kind { openFile, openFiles, openFolder, save };

    Kind kind = Kind::openFile;
    QString title;
    QString directory;       // where the chooser starts
    QString suggestedName;   // save: the proposed file name
    QStringList nameFilters; // "CSV files (*.csv)"
    QString defaultSuffix;   // save: added when the name has none

    bool operator==(const ModalFileRequest&) const = default;
};

// A pop-up menu as a test host records it: the texts of its shown items in order, a separator as
// an empty text.
struct ModalMenu {
    QStringList items;

    bool operator==(const ModalMenu&) const = default;
};

} // namespace orvek
