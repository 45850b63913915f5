#pragma once
#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace orvek {

// Asks for transparent huge pages for the whole 2 MB pages inside [data, data + bytes), before the
// first write there. The formatter's lists of megabytes (tokens, their shapes and matches, the output)
// are each written once front to back into memory fresh from the kernel, which on virtual machines
// costs a fault per 4 KB page: together those faults took a quarter of formatting a script of
// megabytes. A block smaller than a huge page is left as it is, and so is memory where the kernel
// gives none.
inline void adviseHugePages(const void* data, std::size_t bytes) {
    constexpr std::uintptr_t huge = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t alignedBegin = (begin + huge - 1) & ~(huge - 1);
    const std::uintptr_t alignedEnd = (begin + bytes) & ~(huge - 1);
    if (alignedEnd > alignedBegin)
        madvise(reinterpret_cast<void*>(alignedBegin), alignedEnd - alignedBegin, MADV_HUGEPAGE);
}

// Room for `n` entries in `list` (empty), with huge pages asked for it.
template <typename List>
void reserveWithHugePages(List& list, std::size_t n) {
    list.reserve(n);
    adviseHugePages(list.data(), list.capacity() * sizeof(typename List::value_type));
}

} // namespace orvek
