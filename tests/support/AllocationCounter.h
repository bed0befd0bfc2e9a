#pragma once

namespace tavrel::test
{

/** Counts heap allocations made on the calling thread while it exists: operator new of any
    form and, outside sanitizer builds, the malloc family (which JUCE's buffers use). Use
    around a steady-state block to show it does not allocate. */
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    int count() const noexcept;

private:
    int startCount;
    bool wasCounting;
};

} // namespace tavrel::test
