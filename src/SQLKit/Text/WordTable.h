#pragma once
#include <QStringView>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvek {

// The text upper-cased (full Unicode case mapping) into `buffer`, when the result is all ASCII and
// fits; otherwise nothing, since no word of an ASCII word table can match it.
std::optional<std::string_view> asciiUpperCased(QStringView text, std::span<char> buffer);

// An open-addressing table over upper-case ASCII spellings: one hash and, mostly, one compare per
// token, which matters since every token of a script is looked up.
template <typename Word>
class WordTable {
public:
    // `entries` holds (spelling, word) pairs with distinct, non-empty spellings; fewer than `size`.
    template <typename Entries>
    WordTable(const Entries& entries, Word none)
        : m_none(none) {
        for (const auto& [text, word] : entries) {
            size_t slot = hash(text) & (size - 1);
            while (!m_slots[slot].text.empty())
                slot = (slot + 1) & (size - 1);
            m_slots[slot] = {text, word};
        }
    }
    // The word spelt `upper`, or `none`.
    Word find(std::string_view upper) const {
        for (size_t slot = hash(upper) & (size - 1);; slot = (slot + 1) & (size - 1)) {
            const Slot& s = m_slots[slot];
            if (s.text.empty()) return m_none;
            if (s.text == upper) return s.word;
        }
    }

private:
    static constexpr size_t size = 512;
    static size_t hash(std::string_view s) {
        std::uint32_t h = 2166136261u;
        for (char c : s)
            h = (h ^ std::uint8_t(c)) * 16777619u;
        return h ^ (h >> 15);
    }
    struct Slot {
        std::string_view text;
        Word word{};
    };
    std::array<Slot, size> m_slots{};
    Word m_none;
};

} // namespace orvek
