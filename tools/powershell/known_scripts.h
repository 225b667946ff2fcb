#pragma once

// Which of the program's scripts the stand-in was handed, told by texts that only that script contains.
// Technician scripts need no line here: they name themselves in their marker line "# vyn-script: <id>" and
// are answered from technician/<id>.json of the machine folder (see main.cpp).
//
// To answer a further script, add one line: every marker (up to four) must occur in the script's text, the
// first line that matches wins, and the answer is the named file of the sample machine's folder
// (tests/fixtures/machines/<name>/). A file with the same base name and the extension ".stderr" next to it,
// when present, is written to standard error before the answer (progress lines such as "VYN_PROGRESS:40:Lendo
// discos").

namespace vyn::standin {

struct KnownScript {
    const char *markers[4]; // up to four; the unused ones stay null
    const char *answerFile;
};

inline constexpr KnownScript knownScripts[] = {
    // HardwareScannerService
    {{"Win32_PhysicalMemoryArray", "(Remote|Basic) Display|V.deo (B.sico|Remoto)"}, "hardware_scan.json"},
    // AppUpdateService: the installer's Authenticode signature. The sample answer is an unsigned file, so
    // that
    // the program never starts an installer here; tests pick other answers with VYN_STANDIN_ANSWER.
    {{"Get-AuthenticodeSignature", "SignerCertificate"}, "authenticode_signature.json"},
};

// A variant of a technician script that is answered from files of its own: the script's id (its marker
// line), a text only the variant contains, and the answer file (with its ".stderr" companion) of the sample
// machine's folder.
struct TechnicianVariant {
    const char *id;
    const char *marker;
    const char *answerFile;
};

inline constexpr TechnicianVariant technicianVariants[] = {
    // DriverDiagnosticsService without the online lookup: no Windows Update packages, its own progress.
    {"driver-diagnostics", "$includeOnlineUpdates = $false", "technician/driver-diagnostics-offline.json"},
};

} // namespace vyn::standin
