#pragma once

#include <windows.h>

#include <vector>

// What the installer and the uninstaller look for before they touch the
// program's files, which Windows keeps while it runs: a named mutex, in this
// session's namespace and in the machine's, held for as long as this object
// lives. Every interactive user may open it (to wait on it, nothing more),
// so that an installer run by another user, or in another session, sees a
// program that this user started. Where another user's program made it
// first, and so it refuses us more than that, it is held all the same: it
// stays for as long as any Tessaline runs.
class RunningMark {
public:
    static constexpr const wchar_t* kNames[] = {L"Local\\fr.zemarro.Tessaline",
                                                L"Global\\fr.zemarro.Tessaline"};

    RunningMark();
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

    // How many of the names are held.
    int held() const { return static_cast<int>(m_handles.size()); }

private:
    std::vector<HANDLE> m_handles;
};
