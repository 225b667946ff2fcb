// Closes a program's main window the way its title bar's close button does: WM_CLOSE to the visible, unowned
// top-level window with the given title. Used on the Windows program run under Wine, where no window manager
// draws a title bar. A Qt program also has hidden top-level windows that carry its name as their title; those
// are left alone.
// Usage: vyn-close-window.exe TITLE [SECONDS]; exits 0 once the message was posted, 1 when no such window
// appeared within SECONDS (10 by default).

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

struct Search {
    std::wstring title;
    HWND found = nullptr;
};

BOOL CALLBACK visitWindow(HWND window, LPARAM context) {
    auto *search = reinterpret_cast<Search *>(context);
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr)
        return TRUE;
    wchar_t title[512];
    const int length = GetWindowTextW(window, title, 512);
    if (length <= 0 || search->title != std::wstring(title, static_cast<size_t>(length)))
        return TRUE;
    search->found = window;
    return FALSE;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: vyn-close-window TITLE [SECONDS]\n");
        return 2;
    }
    Search search{argv[1]};
    const int seconds = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 10;
    for (int waited = 0; waited <= seconds * 10; ++waited) {
        search.found = nullptr;
        EnumWindows(visitWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found && PostMessageW(search.found, WM_CLOSE, 0, 0))
            return 0;
        Sleep(100);
    }
    std::fwprintf(stderr, L"vyn-close-window: no visible window titled \"%ls\"\n", search.title.c_str());
    return 1;
}
