#pragma once
// Views, layers, animations, recognisers and controllers belong to the main
// thread: every call into them is made there. Work on other threads hands its
// results over with `DispatchQueue::main().async(...)`.
//
// The test build checks the rule: `VORLA_UI_ASSERT_MAIN_THREAD()` at the entry
// points of the UI layer ends the process with a message naming the call when
// it runs on another thread. Other builds do not check.

namespace vorla {

// Ends the process with a message when called off the main thread.
void assertMainThread(const char* where);

}  // namespace vorla

#ifdef VORLA_TEST_BUILD
#define VORLA_UI_ASSERT_MAIN_THREAD() ::vorla::assertMainThread(static_cast<const char*>(__func__))
#else
#define VORLA_UI_ASSERT_MAIN_THREAD() static_cast<void>(0)
#endif
