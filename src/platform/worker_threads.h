#pragma once

#include <QString>

namespace vyn::platform {

// The platform's count of logical processors; at least 1.
int logicalProcessorCount();

// Gives the calling thread a name that debuggers and system monitors show. Linux keeps at most 15 bytes, so
// longer names are cut there.
void nameCurrentThread(const QString &name);

} // namespace vyn::platform
