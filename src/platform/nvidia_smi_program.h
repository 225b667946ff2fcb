#pragma once

#include <QString>

namespace vyn::platform {

// The NVIDIA command-line tool the telemetry sampler starts.
//
// On Windows by absolute path: nvidia-smi.exe in %SystemRoot%\System32 (where current drivers put it), else
// in "NVIDIA Corporation\NVSMI" under %ProgramFiles%; when neither exists the System32 path, whose start then
// fails. Elsewhere VYN_NVIDIA_SMI when set, else the stand-in vyn-nvidia-smi next to the executable; an empty
// text when there is none.
QString nvidiaSmiProgram();

} // namespace vyn::platform
