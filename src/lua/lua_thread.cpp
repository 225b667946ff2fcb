#include "lua/lua_thread.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace vyn::lua {

namespace {

thread_local bool scriptThread = false;

QThreadPool &scriptPool() {
    // Never destroyed: script jobs may still be asked for while the program shuts down.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setStackSize(static_cast<uint>(kScriptStackSize));
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setObjectName(QStringLiteral("script-threads"));
        return p;
    }();
    return *pool;
}

} // namespace

bool onScriptThread() noexcept {
    return scriptThread;
}

void runOnScriptThreadVoid(const std::function<void()> &job) {
    if (scriptThread) {
        job();
        return;
    }
    std::exception_ptr failure;
    QSemaphore done;
    scriptPool().start([&] {
        scriptThread = true;
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        scriptThread = false;
        done.release();
    });
    done.acquire();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vyn::lua
