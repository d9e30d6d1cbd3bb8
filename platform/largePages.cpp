/*
 * Rounds the range inward to whole 2 MiB pages and hints those pages to the system as candidates
 * for large pages; elsewhere it does nothing.
 */
#include "platform/largePages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace platform {

void AdviseLargePages(const void *data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t large = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Example: a 4 MiB range starting at 3 MiB gives from = 4 MiB (rounded up) and to = 6 MiB (7
    // MiB rounded down), so one page is advised.
    const std::uintptr_t from = (begin + large - 1) & ~(large - 1);
    const std::uintptr_t to = (begin + bytes) & ~(large - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace platform
