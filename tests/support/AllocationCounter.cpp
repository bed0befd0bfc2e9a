/*
 * Counts heap allocations per thread by replacing every global operator new and delete and,
 * outside sanitizer builds, malloc, calloc, realloc and the aligned allocators. A thread-local
 * flag turns counting on, and a thread-local counter only ever grows. AllocationCounter records
 * the counter when constructed, turns the flag on, reports the difference, and restores the
 * previous flag on destruction, so counters can nest. When malloc is counted, operator new does
 * not count itself, because its call to malloc already does, which counts each new once.
 */
#include "support/AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// JUCE's buffers (HeapBlock) allocate with malloc, calloc and realloc, not operator new, so the
// malloc family is counted too: this executable's definitions take the place of the C
// library's and forward to its internal entry points. The sanitizers bring their own malloc,
// so under them only operator new is counted.
#if defined (__SANITIZE_THREAD__) || defined (__SANITIZE_ADDRESS__)
 #define TAVREL_COUNT_MALLOC 0
#else
 #define TAVREL_COUNT_MALLOC 1
#endif

namespace
{
    // These are thread-local, so allocations made on other threads, such as a rendering thread,
    // never enter this thread's count.
    thread_local bool countingAllocations = false;
    thread_local int allocationCount = 0;

    void countAllocation() noexcept
    {
        if (countingAllocations)
            ++allocationCount;
    }

    // With the malloc family counted, operator new is counted by the malloc it calls.
    void countNew() noexcept
    {
        // TAVREL_COUNT_MALLOC is a constant, so this chooses at build time which layer does the
        // counting.
        if (! TAVREL_COUNT_MALLOC)
            countAllocation();
    }

    void* allocate (std::size_t size)
    {
        countNew();

        // A zero-byte request is raised to one byte so that new still returns a usable, non-null
        // pointer.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        countNew();

        const auto a = static_cast<std::size_t> (alignment);
        // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded
        // up: 100 bytes at alignment 64 becomes (100 + 63) / 64 * 64 = 128.
        const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;

        if (void* p = std::aligned_alloc (a, rounded))
            return p;

        throw std::bad_alloc();
    }
}

#if TAVREL_COUNT_MALLOC
extern "C"
{
    // These are the C library's internal allocators. The definitions below replace the public
    // names, count, and then forward to them.
    void* __libc_malloc (std::size_t size);
    void* __libc_calloc (std::size_t count, std::size_t size);
    void* __libc_realloc (void* p, std::size_t size);
    void* __libc_memalign (std::size_t alignment, std::size_t size);

    void* malloc (std::size_t size) { countAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t count, std::size_t size) { countAllocation(); return __libc_calloc (count, size); }
    void* realloc (void* p, std::size_t size) { countAllocation(); return __libc_realloc (p, size); }
    // Both aligned forms go through __libc_memalign.
    void* aligned_alloc (std::size_t alignment, std::size_t size) { countAllocation(); return __libc_memalign (alignment, size); }
    void* memalign (std::size_t alignment, std::size_t size) { countAllocation(); return __libc_memalign (alignment, size); }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        *result = __libc_memalign (alignment, size);
        // Failure is reported as ENOMEM in the return value, as posix_memalign does, not through
        // errno.
        return *result != nullptr ? 0 : ENOMEM;
    }
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn bad_alloc into a null result.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// Every form of new gets its memory from malloc or aligned_alloc, so free releases each one. The
// size and alignment arguments of the other deletes are ignored.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace tavrel::test
{

// The count is never reset, so an outer counter's total includes allocations seen while an inner
// one was alive.
AllocationCounter::AllocationCounter()
    : startCount (allocationCount), wasCounting (countingAllocations)
{
    countingAllocations = true;
}

AllocationCounter::~AllocationCounter()
{
    // This puts back the flag as it was before construction, so an enclosing counter keeps
    // counting after this one ends.
    countingAllocations = wasCounting;
}

int AllocationCounter::count() const noexcept
{
    return allocationCount - startCount;
}

} // namespace tavrel::test
