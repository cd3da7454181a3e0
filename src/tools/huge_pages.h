#pragma once
// Converting a large workbook touches a few hundred megabytes of fresh
// memory. With transparent huge pages the kernel maps it 2 MB at a time
// instead of 4 KB, which takes about half off a conversion in a new process
// (page faults are most of its cost). glibc reads that setting only from the
// environment at start-up, so a tool that wants it starts itself again, once,
// with the setting added.

#include <cstdlib>
#include <unistd.h>

namespace tools {

inline void restartWithHugePages(char **argv)
{
    // Allocator settings somebody chose already are left as they are; this
    // also ends the restart after one round.
    if (std::getenv("GLIBC_TUNABLES") != nullptr)
        return;
    if (setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Could not start again: carry on with ordinary pages.
    unsetenv("GLIBC_TUNABLES");
}

} // namespace tools
