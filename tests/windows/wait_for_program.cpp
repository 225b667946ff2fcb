// Starts a program with the given arguments, its standard handles this one's, waits for it to end and exits
// with its exit code. Under Wine a GUI process that has ended for Windows can linger as a Linux process (its
// graphics library's threads), so the test of the Windows program waits for the program through this one:
// the wait ends when Windows sees the process end.
// Usage: vyn-wait-for-program.exe PROGRAM [ARGUMENTS...]; exits with PROGRAM's exit code, or 255 when it
// cannot be started.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// One argument quoted as the C runtime's command-line parser reads it back.
std::wstring quoted(const std::wstring &argument) {
    std::wstring text = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: vyn-wait-for-program PROGRAM [ARGUMENTS...]\n");
        return 255;
    }
    std::wstring commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? L" " : L"") + quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(argv[1], commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
        std::fwprintf(stderr, L"vyn-wait-for-program: cannot start %ls (error %lu)\n", argv[1], GetLastError());
        return 255;
    }
    CloseHandle(started.hThread);
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD exitCode = 255;
    GetExitCodeProcess(started.hProcess, &exitCode);
    CloseHandle(started.hProcess);
    return static_cast<int>(exitCode);
}
