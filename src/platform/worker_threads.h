#pragma once

#include <QString>

namespace vyn::platform {

// The platform's count of logical processors; at least 1.
int logicalProcessorCount();

// Gives the calling thread a name that debuggers and system monitors show. Linux keeps at most 15 bytes, so
// longer names are cut there.
void nameCurrentThread(const QString &name);

// Lets the calling thread give way to the threads of normal priority, the event loop's above all: background
// work (fetching and reading store pages) then does not delay a frame. Below-normal priority on Windows; on
// Linux a nice value of 5 for this thread alone (mild, so that the work still ends within its limits on a busy
// machine), which the programs it starts inherit. It cannot be undone, so only threads that do nothing else
// call it.
void lowerCurrentThreadPriority();

} // namespace vyn::platform
