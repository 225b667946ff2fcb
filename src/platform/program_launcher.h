#pragma once

#include "platform/platform_tools.h"

#include <QStringList>

namespace vyn::platform {

// Starts a Windows program beside the running one and leaves it running on its own: the call returns as soon
// as the program has started, without waiting for it to end or reading its output.
//
// The program is the tool's absolute path (toolProgram), the arguments go to it exactly as given, never
// through a shell. Services call the launcher in use (`defaultProgramLauncher()`); tests install a recording
// one.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Throws ProcessStartError with the platform's description when the program cannot be started (also when
    // the tool has no program here).
    virtual void launch(WindowsTool tool, const QStringList &arguments) = 0;
};

// The launcher that starts the real program, detached.
class DetachedProgramLauncher final : public ProgramLauncher {
public:
    void launch(WindowsTool tool, const QStringList &arguments) override;
};

// The launcher in use: the detached one unless a test installed another.
ProgramLauncher &defaultProgramLauncher();
// Installs a launcher (not owned) for the whole process; nullptr restores the detached one.
void setDefaultProgramLauncher(ProgramLauncher *launcher);

} // namespace vyn::platform
