// Start-up's floor below Qt: a plain Win32 window of the program's size and
// title, with no toolkit (bench/windows/wine_startup.py). With --text it
// draws one line of text with GDI, which shows what text itself costs under
// Wine, apart from what a toolkit does to set up its fonts.
#include <windows.h>

#include <cwchar>

namespace {

bool g_text = false;

LRESULT CALLBACK onMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (g_text) {
            RECT line = {4, 4, 194, 30};
            DrawTextW(dc, L"Canal V\u00e9locit\u00e9 Octave", -1, &line, DT_LEFT);
        }
        EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    g_text = std::wcsstr(GetCommandLineW(), L"--text") != nullptr;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = onMessage;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"BareWin32";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"BareWin32", L"Tessaline", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 198, 190, nullptr, nullptr, instance, nullptr);
    ShowWindow(window, show);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
