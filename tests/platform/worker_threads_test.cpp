#include "platform/worker_threads.h"

#include <gtest/gtest.h>

#include <thread>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_LINUX
int niceOfThisThread() {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

// A lowered thread gives way to the others, and only that thread changes: the event loop's thread, and the
// threads started later, keep their priority. Lowering twice lowers no further.
TEST(LowerCurrentThreadPriority, LowersOnlyTheCallingThreadOnce) {
    const int mine = niceOfThisThread();
    int loweredOnce = 0;
    int loweredTwice = 0;
    std::thread worker([&] {
        vyn::platform::lowerCurrentThreadPriority();
        loweredOnce = niceOfThisThread();
        vyn::platform::lowerCurrentThreadPriority();
        loweredTwice = niceOfThisThread();
    });
    worker.join();
    EXPECT_GT(loweredOnce, mine);
    EXPECT_EQ(loweredTwice, loweredOnce);
    EXPECT_EQ(niceOfThisThread(), mine);

    int later = 0;
    std::thread other([&] { later = niceOfThisThread(); });
    other.join();
    EXPECT_EQ(later, mine);
}
#endif

} // namespace
