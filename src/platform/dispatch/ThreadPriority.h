#pragma once
// The scheduling priority of service threads that work in the background.

namespace vorla {

// Lowers the calling thread's priority to the background's for the rest of
// its life: on a busy core it yields to the threads of normal priority (the
// main thread, the program's own work), on an idle one it runs at full speed.
// Threads it starts inherit the priority. An unprivileged process cannot raise
// it again, so only a thread that stays in the background calls this. Any
// thread; a failure leaves the priority as it was.
void lowerToBackgroundPriority();

}  // namespace vorla
