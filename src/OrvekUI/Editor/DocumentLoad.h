#pragma once
// A large text taken into a fresh Scintilla document off the main thread. Scintilla's own buffers
// for a text of tens of megabytes are fresh memory the kernel fills page by page, a stall of
// hundreds of milliseconds wherever it happens; a document made through Scintilla's loader takes
// its text on a worker, and the panes then switch to it at once. Beside it the worker makes the
// editor's own UTF-16 copy of the text and its line caches.

#include "SQLKit/Language/EditorLanguage.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Markup/MarkupLineCache.h"
#include "SQLKit/Text/LineEnding.h"
#include "SQLKit/Text/TextInPlace.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

class QsciScintillaBase;

namespace orvek {

class DocumentLoad {
public:
    // On the main thread: an empty document with the settings of `view`'s own (UTF-8, line ends,
    // tabs, lexer) and its UTF-16 line index kept from the start, so the worker builds it too.
    // A `plain` document keeps no style byte beside each byte of text: it shows uncoloured.
    static std::shared_ptr<DocumentLoad> prepare(QsciScintillaBase* view, bool plain = false);
    ~DocumentLoad();
    DocumentLoad(const DocumentLoad&) = delete;
    DocumentLoad& operator=(const DocumentLoad&) = delete;

    // On a worker: takes in the whole text and makes the copy and caches for `language`. True
    // when Scintilla took all of it.
    bool fill(const QString& text, EditorLanguage language);

    // The filled document, for SCI_SETDOCPOINTER; the load holds a reference until it goes.
    void* document() const { return m_document; }
    // Where fill() cuts a large text in two appends, so that Scintilla's buffers come with room for
    // typing; the size when it appends it whole. A UTF-16 offset, never inside a pair or a CR LF.
    static qsizetype typingRoomSplit(QStringView text);
    // The room fill() wants a text of `units` UTF-16 units to have behind its end, and as much
    // before its start.
    static qsizetype growthRoom(qsizetype units) { return TextInPlace::typingRoom(units); }
    // What fill() made: the text as Scintilla holds it (a lone surrogate becomes U+FFFD) with room
    // to grow at either end (the given text itself when it came with that room, else a copy), and
    // its caches.
    QString text;
    EditorLanguage language = EditorLanguage::sql;
    LineLexCache lexCache;
    std::optional<MarkupLineCache> markupCache;
    // The line break most of the text's breaks are.
    LineEnding lineEnding = LineEnding::lf;

private:
    class Loader;
    DocumentLoad(Loader* loader, void* document);

    Loader* m_loader = nullptr;
    void* m_document = nullptr;
};

} // namespace orvek
