#pragma once
// Cache-line requests over a span of bytes, for the loops that ask ahead for the records they
// will read or write.  Only the timing changes: nothing a loop computes depends on them.

namespace voduzavavedur::linefetch {

// Asks for every cache line from first to the last byte of last, to own them with write.
template <class A, class B>
[[gnu::always_inline]] inline void span(const A* first, const B* last, int write = 0) {
    const char* from = reinterpret_cast<const char*>(first);
    const char* to = reinterpret_cast<const char*>(last + 1) - 1;
    for (const char* line = from; line < to; line += 64) {
        if (write != 0)
            __builtin_prefetch(line, 1);
        else
            __builtin_prefetch(line);
    }
    if (write != 0)
        __builtin_prefetch(to, 1);
    else
        __builtin_prefetch(to);
}

} // namespace voduzavavedur::linefetch
