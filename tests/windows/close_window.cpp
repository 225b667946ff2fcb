// Closes a top-level window the way its title bar's close button does: WM_CLOSE to the window with the
// given title. Used on the Windows program run under Wine, where no window manager draws a title bar.
// Usage: vyn-close-window.exe TITLE [SECONDS]; exits 0 once the message was posted, 1 when no such window
// appeared within SECONDS (10 by default).

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t **argv) {
    if (argc < 2) {
        std::fwprintf(stderr, L"usage: vyn-close-window TITLE [SECONDS]\n");
        return 2;
    }
    const std::wstring title = argv[1];
    const int seconds = argc > 2 ? std::wcstol(argv[2], nullptr, 10) : 10;
    for (int waited = 0; waited <= seconds * 10; ++waited) {
        if (HWND window = FindWindowW(nullptr, title.c_str())) {
            if (PostMessageW(window, WM_CLOSE, 0, 0))
                return 0;
        }
        Sleep(100);
    }
    std::fwprintf(stderr, L"vyn-close-window: no window titled \"%ls\"\n", title.c_str());
    return 1;
}
