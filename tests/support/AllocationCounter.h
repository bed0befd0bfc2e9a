#pragma once

namespace tavrel::test
{

/** Counts heap allocations (operator new of any form) made on the calling thread while it
    exists. Use around a steady-state block to show it does not allocate. */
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
