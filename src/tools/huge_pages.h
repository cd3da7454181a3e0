#pragma once
// Converting a large workbook touches a few hundred megabytes of fresh
// memory. With transparent huge pages the kernel maps it 2 MB at a time
// instead of 4 KB, which takes much off a conversion in a new process (page
// faults are a large part of its cost). The kernel here gives huge pages
// only to memory marked for them, and glibc's own setting for that is read
// from the environment at start-up only (a restart to set it would load the
// program's libraries a second time). So the tool marks its heap itself, at
// start: malloc serves every block from the heap (no separate mappings) and
// keeps what is freed, and the heap is grown once by a stretch of address
// space marked for huge pages. Untouched, the stretch costs nothing; memory
// freed by one stage of a conversion is reused by the next without new
// faults.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace tools {

inline void useHugePages(size_t bytes = size_t(1) << 30)
{
#if defined(__linux__) && defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
    return;
#endif
#endif
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, int(INT32_MAX));
    void *p = std::malloc(bytes);
    if (!p)
        return;
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t lo = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t hi = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (hi > lo)
        madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_HUGEPAGE);
    std::free(p);
#else
    (void)bytes;
#endif
}

} // namespace tools
