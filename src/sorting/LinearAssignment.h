#pragma once
// Minimum-cost assignment for a dense square integer cost matrix (row-major,
// n x n): the shortest augmenting path method of Jonker and Volgenant. On return
// columnRow[k] is the row assigned to column k. The costs are 32-bit integers and
// 2147483647 is the infinity its minimum searches start from; prices and path
// lengths are kept in 64 bits so that no cost matrix overflows them. For n <= 32
// it allocates nothing.

#include <cstdint>

namespace vorla {

inline constexpr int32_t kAssignmentInfinity = 2147483647;

void solveLinearAssignment(const int32_t* cost, int32_t* columnRow, int n);

// The same; with vectors false it never takes the vector kernels that the CPU may
// offer, so tests can compare the two (the assignments are equal).
void solveLinearAssignment(const int32_t* cost, int32_t* columnRow, int n, bool vectors);

}  // namespace vorla
