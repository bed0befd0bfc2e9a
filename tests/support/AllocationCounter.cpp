#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
    thread_local bool countingAllocations = false;
    thread_local int allocationCount = 0;

    void* allocate (std::size_t size)
    {
        if (countingAllocations)
            ++allocationCount;

        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (countingAllocations)
            ++allocationCount;

        const auto a = static_cast<std::size_t> (alignment);
        const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;

        if (void* p = std::aligned_alloc (a, rounded))
            return p;

        throw std::bad_alloc();
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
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

AllocationCounter::AllocationCounter()
    : startCount (allocationCount), wasCounting (countingAllocations)
{
    countingAllocations = true;
}

AllocationCounter::~AllocationCounter()
{
    countingAllocations = wasCounting;
}

int AllocationCounter::count() const noexcept
{
    return allocationCount - startCount;
}

} // namespace tavrel::test
