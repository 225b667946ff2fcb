// Hands a Windows program to the code signer of the machine that builds the release, and puts the signed
// program in its place. Inno Setup's compiler runs under Wine and waits for its sign tool as a Windows
// process; a program of the build machine started from Wine is no process it can wait for. So
// scripts/windows_release.sh gives the compiler this program as its sign tool and answers its requests in a
// folder of its own:
//   FOLDER\request-<process id>.exe     a copy of the program to sign
//   FOLDER\request-<process id>.ready   made once that copy is whole
// and the signer answers with request-<process id>.signed (the signed program, renamed into place whole) or
// request-<process id>.failed (what went wrong, as text).
// Usage: vyn-sign-request.exe FOLDER FILE [SECONDS]; exits 0 once FILE is the signed program, 1 when the
// signer failed or gave no answer within SECONDS (600 by default).

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

bool exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool touch(const std::wstring &path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

// The signer's account of a failure, which it keeps short.
std::string failureText(const std::wstring &path) {
    std::string text;
    if (FILE *file = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, file));
        std::fclose(file);
    }
    return text;
}

int fail(const wchar_t *what, const std::wstring &path) {
    std::fwprintf(stderr, L"vyn-sign-request: %ls %ls (error %lu)\n", what, path.c_str(), GetLastError());
    return 1;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 3) {
        std::fwprintf(stderr, L"usage: vyn-sign-request FOLDER FILE [SECONDS]\n");
        return 2;
    }
    const std::wstring file = argv[2];
    const long seconds = argc > 3 ? std::wcstol(argv[3], nullptr, 10) : 600;
    const std::wstring request =
        std::wstring(argv[1]) + L"\\request-" + std::to_wstring(GetCurrentProcessId());
    if (!CopyFileW(file.c_str(), (request + L".exe").c_str(), FALSE))
        return fail(L"cannot copy", file);
    if (!touch(request + L".ready"))
        return fail(L"cannot announce", request + L".ready");
    for (long waited = 0; waited <= seconds * 10; ++waited) {
        if (exists(request + L".signed")) {
            if (!CopyFileW((request + L".signed").c_str(), file.c_str(), FALSE))
                return fail(L"cannot replace", file);
            DeleteFileW((request + L".signed").c_str());
            return 0;
        }
        if (exists(request + L".failed")) {
            std::fprintf(stderr, "vyn-sign-request: the signer failed: %s\n",
                         failureText(request + L".failed").c_str());
            DeleteFileW((request + L".failed").c_str());
            return 1;
        }
        Sleep(100);
    }
    DeleteFileW((request + L".ready").c_str());
    DeleteFileW((request + L".exe").c_str());
    std::fwprintf(stderr, L"vyn-sign-request: no answer for %ls within %ld s\n", file.c_str(), seconds);
    return 1;
}
