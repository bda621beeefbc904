#pragma once
// Counts heap allocations made through operator new while counting is on (this test binary
// replaces the global operator new; see alloc_count_test.cpp).
namespace drelk::test {
void StartCountingAllocations();
/// Stops counting; returns the allocations seen since the start.
int StopCountingAllocations();
}  // namespace drelk::test
