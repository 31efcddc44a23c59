#include "ui/windows/running_mark.h"

#include <sddl.h>

namespace {

// INTERACTIVE (S-1-5-4), every user logged on at the machine or remotely,
// may wait on it, and so open it; the system and administrators have it
// whole. Its maker's handle has every right whatever the list says.
constexpr wchar_t kSecurity[] = L"D:(A;;0x00100000;;;IU)(A;;0x001F0001;;;SY)(A;;0x001F0001;;;BA)";

}  // namespace

RunningMark::RunningMark()
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(kSecurity, SDDL_REVISION_1, &descriptor,
                                                         nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    for (const wchar_t* name : kNames) {
        HANDLE handle = CreateMutexW(descriptor ? &attributes : nullptr, FALSE, name);
        // Made by another user's program, whose list gives us only SYNCHRONIZE
        // (creating asks for every right).
        if (!handle && GetLastError() == ERROR_ACCESS_DENIED)
            handle = OpenMutexW(SYNCHRONIZE, FALSE, name);
        if (handle)
            m_handles.push_back(handle);
    }
    LocalFree(descriptor);
}

RunningMark::~RunningMark()
{
    for (HANDLE handle : m_handles)
        CloseHandle(handle);
}
