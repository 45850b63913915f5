#pragma once
// An alert as a value: what Modal shows, records in a test host and answers.

#include <QString>
#include <QStringList>

#include <optional>

namespace orvek {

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

} // namespace orvek
