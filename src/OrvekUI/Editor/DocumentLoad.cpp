#include "OrvekUI/Editor/DocumentLoad.h"

#include "OrvekUI/Editor/ScintillaCall.h"
#include "SQLKit/Text/TextInPlace.h"

#include <QByteArray>
#include <QtConcurrent/QtConcurrentRun>

#include <cstddef>

namespace orvek {

using Sci = QsciScintillaBase;

// Scintilla's loader interface, as Scintilla declares it (QScintilla does not install the header
// that holds it): the object SCI_CREATELOADER answers.
class DocumentLoad::Loader {
public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;

protected:
    ~Loader() = default;
};

DocumentLoad::DocumentLoad(Loader* loader, void* document)
    : m_loader(loader)
    , m_document(document) {}

DocumentLoad::~DocumentLoad() {
    // The loader's reference; the panes that show the document hold their own.
    if (m_loader) m_loader->Release();
}

std::shared_ptr<DocumentLoad> DocumentLoad::prepare(QsciScintillaBase* view, bool plain) {
    // No room asked for here: the worker's one append of the whole text makes it there.
    auto* loader = reinterpret_cast<Loader*>(
        sci(view, Sci::SCI_CREATELOADER, 0,
            plain ? Sci::SC_DOCUMENTOPTION_STYLES_NONE : Sci::SC_DOCUMENTOPTION_DEFAULT));
    if (!loader) return nullptr;
    void* document = loader->ConvertToDocument();
    std::shared_ptr<DocumentLoad> load(new DocumentLoad(loader, document));
    // The document's own settings are set through a view showing it: `view` shows it for a moment
    // (a bare view made for this would cost the next paint of the pane hundreds of milliseconds)
    // and then its own document again, with its selection and scrolling.
    void* own = view->SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
    const qint64 anchor = sci(view, Sci::SCI_GETANCHOR);
    const qint64 caret = sci(view, Sci::SCI_GETCURRENTPOS);
    const qint64 firstLine = sci(view, Sci::SCI_GETFIRSTVISIBLELINE);
    const qint64 xOffset = sci(view, Sci::SCI_GETXOFFSET);
    const qint64 codePage = sci(view, Sci::SCI_GETCODEPAGE);
    const qint64 lineEnds = sci(view, Sci::SCI_GETEOLMODE);
    const qint64 tabWidth = sci(view, Sci::SCI_GETTABWIDTH);
    const qint64 indent = sci(view, Sci::SCI_GETINDENT);
    const qint64 useTabs = sci(view, Sci::SCI_GETUSETABS);
    const qint64 lexer = sci(view, Sci::SCI_GETLEXER);
    // The view's reference keeps its own document while it shows the other.
    view->SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, own);
    view->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, document);
    sci(view, Sci::SCI_SETCODEPAGE, codePage);
    sci(view, Sci::SCI_SETEOLMODE, lineEnds);
    sci(view, Sci::SCI_SETTABWIDTH, tabWidth);
    sci(view, Sci::SCI_SETINDENT, indent);
    sci(view, Sci::SCI_SETUSETABS, useTabs);
    sci(view, Sci::SCI_SETLEXER, lexer);
    sci(view, Sci::SCI_SETUNDOCOLLECTION, 0);
    sci(view, Sci::SCI_ALLOCATELINECHARACTERINDEX, Sci::SC_LINECHARACTERINDEX_UTF16);
    view->SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, own);
    view->SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, own);
    // The selection and the scrolling as they were.
    selectBytes(view, anchor, caret);
    sci(view, Sci::SCI_SETFIRSTVISIBLELINE, firstLine);
    sci(view, Sci::SCI_SETXOFFSET, xOffset);
    return load;
}

qsizetype DocumentLoad::typingRoomSplit(QStringView text) {
    // Past Scintilla's first step of room (8 bytes), where no character, and no CR LF, is cut in two.
    // The room the second append makes is a sixth of the first's bytes, rounded up to a power of
    // two, and zero-filled: past 24 million characters the first part is only that long, so that a
    // very large text gets room enough for typing (4 MB or more) rather than a sixth of itself, and
    // the second append copies only the first part to the larger buffer.
    // The second part's UTF-8 is made whole beside Scintilla's buffer as it grows to take it, and the
    // line indexes grow meanwhile: for a text of hundreds of megabytes that part is at most nine
    // tenths of it, so that the load's peak stays within the text's size above what it keeps (for
    // 1 GB, 16 MB of room). Appended in more parts, Scintilla would copy its whole buffer to a
    // larger one at each, both held for the moment.
    if (text.size() < 1024 * 1024) return text.size();
    qsizetype at = qMax(qMin<qsizetype>(text.size() - 64, 24'000'000), text.size() / 10);
    while ((text[at].isLowSurrogate() && text[at - 1].isHighSurrogate()) ||
           (text[at - 1] == u'\r' && text[at] == u'\n'))
        --at;
    return at;
}

bool DocumentLoad::fill(const QString& whole, EditorLanguage forLanguage) {
    language = forLanguage;
    // The copy and its caches are made on a second worker while this one fills Scintilla's
    // document: both are mostly fresh memory being filled, which takes as long on one thread as
    // the work itself.
    const auto makeCaches = [this] {
        lineEnding = LineEndings::dominant(text);
        lexCache = language == EditorLanguage::sql ? LineLexCache(text) : LineLexCache();
        if (const auto markup = markupLanguage(language)) markupCache.emplace(text, *markup);
    };
    const bool wellFormed = QStringView(whole).isValidUtf16();
    QFuture<void> copied;
    // A text with room to grow, as an insertion into a text with none copies all of it to a larger
    // block, and room before it, where keys typed near the start move only what precedes them. The
    // room is address space only until typing fills it. A text read from a file comes with that
    // room already (TextFileCodec): it is taken as it is, and is the editor's own once the tab and
    // the load let go of their shares as the load ends; until then, keys wait rather than copy it.
    // Any other is copied, so that the first keystroke does not copy a text the caller still shares.
    if (wellFormed)
        copied = QtConcurrent::run([this, source = whole, makeCaches]() mutable {
            const qsizetype room = growthRoom(source.size());
            text = TextInPlace::hasRoom(source, room) ? source : TextInPlace::withRoom(source, room, room);
            source = QString(); // no share of it outlives the load
            makeCaches();
        });
    // Appended in two (typingRoomSplit), so that Scintilla's buffers come with room: made whole at
    // once, they had none, and the first keys typed grew them, a copy of all of it on the main
    // thread. Each part's bytes are made just before its append and go after it.
    const qsizetype split = typingRoomSplit(whole);
    bool taken = false;
    {
        const QByteArray head = QStringView(whole).first(split).toUtf8();
        taken = m_loader->AddData(head.constData(), head.size()) == 0;
    }
    if (taken && split < whole.size()) {
        const QByteArray tail = QStringView(whole).sliced(split).toUtf8();
        taken = m_loader->AddData(tail.constData(), tail.size()) == 0;
    }
    // Scintilla stores a lone surrogate as U+FFFD: the copy is what it holds.
    if (taken && !wellFormed) {
        text = QString::fromUtf8(whole.toUtf8());
        text.reserve(text.size() + growthRoom(text.size()));
        makeCaches();
    }
    copied.waitForFinished();
    return taken;
}

} // namespace orvek
