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
        useScriptStacks(*p);
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setObjectName(QStringLiteral("script-threads"));
        return p;
    }();
    return *pool;
}

} // namespace

void useScriptStacks(QThreadPool &pool) {
    pool.setStackSize(static_cast<uint>(kScriptStackSize));
}

ScriptThreadScope::ScriptThreadScope() noexcept
    : wasScriptThread_(scriptThread) {
    scriptThread = true;
}

ScriptThreadScope::~ScriptThreadScope() {
    scriptThread = wasScriptThread_;
}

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
        {
            const ScriptThreadScope scope;
            try {
                job();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        done.release();
    });
    done.acquire();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace vyn::lua
