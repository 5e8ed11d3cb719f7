#pragma once
// How many threads of work the process can run at once.

namespace vorla {

// The cores this process may run on, at least 1: a CPU set (taskset, a
// container) can give it fewer than the machine has, and more threads than
// those only take turns. Any thread.
int usableCores();

}  // namespace vorla
