// path-entry.exe, which the installer carries for itself and does not
// install: adds its folder to the machine's PATH, or takes it away again,
// leaving every other entry as it was.
//
//   path-entry.exe add FOLDER
//   path-entry.exe remove FOLDER
//
// NSIS's own strings hold 1024 characters, which a machine's PATH may
// exceed; read and written back through them it would be cut short.
#include "setup/windows/path_list.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

constexpr wchar_t kEnvironment[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

int fail(const wchar_t* what, LSTATUS status)
{
    std::fwprintf(stderr, L"path-entry: %ls (%ld)\n", what, static_cast<long>(status));
    return 1;
}

}  // namespace

int wmain(int argc, wchar_t* argv[])
{
    const std::wstring action = argc == 3 ? argv[1] : L"";
    if (action != L"add" && action != L"remove") {
        std::fwprintf(stderr, L"usage: path-entry add|remove FOLDER\n");
        return 2;
    }
    const std::wstring folder = argv[2];

    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kEnvironment, 0,
                                   KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
    if (status != ERROR_SUCCESS)
        return fail(L"the machine's environment cannot be opened", status);

    // PATH keeps its type: REG_EXPAND_SZ, its %SystemRoot% unexpanded.
    DWORD type = REG_EXPAND_SZ;
    DWORD size = 0;
    std::wstring path;
    status = RegQueryValueExW(key, L"Path", nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
        size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        status = RegQueryValueExW(key, L"Path", nullptr, &type,
                                  reinterpret_cast<BYTE*>(data.data()), &size);
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            return fail(L"PATH cannot be read", status);
        }
        path = data.c_str();  // up to its terminating zero
    } else if (status != ERROR_FILE_NOT_FOUND) {
        RegCloseKey(key);
        return fail(L"PATH cannot be read", status);
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        RegCloseKey(key);
        return fail(L"PATH is not text", ERROR_INVALID_DATA);
    }

    const std::wstring changed = action == L"add" ? path_list::withFolder(path, folder)
                                                  : path_list::withoutFolder(path, folder);
    if (changed != path) {
        status = RegSetValueExW(key, L"Path", 0, type, reinterpret_cast<const BYTE*>(changed.c_str()),
                                static_cast<DWORD>((changed.size() + 1) * sizeof(wchar_t)));
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            return fail(L"PATH cannot be written", status);
        }
        // Explorer, and so every prompt opened from now on, reads the
        // environment again when told.
        SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                            reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000,
                            nullptr);
    }
    RegCloseKey(key);
    return 0;
}
