// The running program's mark as other users' installers meet it: every
// interactive user may open it, to wait on it and no more, and a program
// whose mark another user made first holds that one for as long as it runs.
#include "ui/windows/running_mark.h"

#include <QtTest>

#include <aclapi.h>
#include <sddl.h>
#include <windows.h>

namespace {

bool exists(const wchar_t* name)
{
    HANDLE handle = OpenMutexW(SYNCHRONIZE, FALSE, name);
    if (!handle)
        return GetLastError() == ERROR_ACCESS_DENIED;
    CloseHandle(handle);
    return true;
}

// What each well-known group is granted by the mutex `name`'s list, read
// back from the system.
QMap<QString, ACCESS_MASK> grants(const wchar_t* name)
{
    QMap<QString, ACCESS_MASK> granted;
    HANDLE handle = OpenMutexW(READ_CONTROL, FALSE, name);
    if (!handle)
        return granted;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &list, nullptr, &descriptor) == ERROR_SUCCESS) {
        if (!list)
            granted["no list: everyone, everything"] = GENERIC_ALL;
        for (DWORD i = 0; list && i < list->AceCount; ++i) {
            ACE_HEADER* ace = nullptr;
            if (!GetAce(list, i, reinterpret_cast<void**>(&ace)))
                continue;
            if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) {
                granted[QString("ace type %1").arg(ace->AceType)] = 0;
                continue;
            }
            auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
            wchar_t* sid = nullptr;
            ConvertSidToStringSidW(&allowed->SidStart, &sid);
            granted[QString::fromWCharArray(sid)] |= allowed->Mask;
            LocalFree(sid);
        }
        LocalFree(descriptor);
    }
    CloseHandle(handle);
    return granted;
}

constexpr ACCESS_MASK kWhole = MUTEX_ALL_ACCESS;

}  // namespace

class TestRunningMark : public QObject {
    Q_OBJECT
private slots:
    void namesHeldWhileItLives()
    {
        {
            RunningMark mark;
            QCOMPARE(mark.held(), 2);
            for (const wchar_t* name : RunningMark::kNames)
                QVERIFY(exists(name));
        }
        for (const wchar_t* name : RunningMark::kNames)
            QVERIFY(!exists(name));
    }

    // Interactive users (S-1-5-4) may wait on it, nothing more; the system
    // (S-1-5-18) and administrators (S-1-5-32-544) have it whole; nobody
    // else is named.
    void everyInteractiveUserMayOpenIt()
    {
        RunningMark mark;
        const QMap<QString, ACCESS_MASK> expected = {
            {"S-1-5-4", SYNCHRONIZE}, {"S-1-5-18", kWhole}, {"S-1-5-32-544", kWhole}};
        for (const wchar_t* name : RunningMark::kNames)
            QCOMPARE(grants(name), expected);
    }

    // Another user's program made the mark first, and lets this user only
    // wait on it: this program holds it all the same, so that it stays
    // once the other program ends.
    void heldWhereAnotherUserMadeIt()
    {
        const wchar_t* name = RunningMark::kNames[1];
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        QVERIFY(ConvertStringSecurityDescriptorToSecurityDescriptorW(
            L"D:(A;;0x00100000;;;WD)", SDDL_REVISION_1, &descriptor, nullptr));
        SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
        HANDLE other = CreateMutexW(&attributes, FALSE, name);
        LocalFree(descriptor);
        QVERIFY(other);
        // What a second program meets: creating it is refused.
        HANDLE refused = CreateMutexW(nullptr, FALSE, name);
        const DWORD error = GetLastError();
        if (refused)
            CloseHandle(refused);
        if (error != ERROR_ACCESS_DENIED) {
            CloseHandle(other);
            QSKIP("this system does not enforce the mutex's list (Wine)");
        }

        RunningMark mark;
        QCOMPARE(mark.held(), 2);
        CloseHandle(other);
        QVERIFY(exists(name));
    }
};

QTEST_MAIN(TestRunningMark)
#include "tst_running_mark_windows.moc"
