// Feeds arbitrary bytes to the keymap file reader and, as text, to the chord parser. Checks that
// reading never crashes, that an imported keymap exports to a file that imports as the same keymap,
// and that every chord the parser accepts reads back from its own text form when its key's case
// mappings lead back to it.
#include "Keymaps/Keymap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "keymap_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto imported = Keymap::imported(bytes)) {
        const auto again = Keymap::imported(imported->keymap.exported());
        check(again.has_value(), "an exported keymap does not import");
        check(again->keymap == imported->keymap, "an exported keymap imports as another keymap");
        check(again->skipped.isEmpty(), "an exported keymap has skipped entries");
    }
    const QString text = QString::fromUtf8(bytes);
    if (const auto chord = KeyChord::parse(text)) {
        (void)chord->isPlainTyping();
        (void)chord->displayText();
        (void)KeyChord::reservedBySystem().contains(*chord);
        const auto back = KeyChord::parse(chord->description());
        // A character whose case mappings don't lead back to it (ß, dotless i) has another text form.
        const QString& c = chord->key.character;
        const bool stable = chord->key.kind != KeyChord::Key::Kind::character ||
                            (c.toUpper().toLower() == c && c.toUpper().size() == c.size());
        if (stable)
            check(back.has_value() && *back == *chord, "a chord does not read back from its text form");
    }
    return 0;
}
