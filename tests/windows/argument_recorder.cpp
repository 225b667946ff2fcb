// Stands where a Windows tool stands (rundll32.exe, explorer.exe, curl.exe) for the test program of the
// Windows-only code: appends the arguments it was started with, as Windows split its UTF-16 command line,
// to the file VYN_RECORDER_LOG names (one line a run, the arguments separated by U+001F, in UTF-8), then
// writes VYN_RECORDER_OUTPUT's file to standard output when that is set, and exits with VYN_RECORDER_EXIT
// (0 when not set).

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::wstring variable(const wchar_t *name) {
    wchar_t value[32768];
    const DWORD length = GetEnvironmentVariableW(name, value, 32768);
    return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring();
}

std::string utf8(const std::wstring &text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                        nullptr);
    return bytes;
}

} // namespace

int main() {
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring line;
    for (int i = 1; arguments && i < count; ++i) {
        if (i > 1)
            line += L'\x1F';
        line += arguments[i];
    }
    LocalFree(arguments);
    const std::wstring log = variable(L"VYN_RECORDER_LOG");
    if (!log.empty()) {
        if (FILE *file = _wfopen(log.c_str(), L"ab")) {
            const std::string bytes = utf8(line) + "\n";
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    const std::wstring output = variable(L"VYN_RECORDER_OUTPUT");
    if (!output.empty()) {
        if (FILE *file = _wfopen(output.c_str(), L"rb")) {
            char buffer[65536];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
                std::fwrite(buffer, 1, read, stdout);
            std::fclose(file);
        }
    }
    const std::wstring exitCode = variable(L"VYN_RECORDER_EXIT");
    return exitCode.empty() ? 0 : std::wcstol(exitCode.c_str(), nullptr, 10);
}
