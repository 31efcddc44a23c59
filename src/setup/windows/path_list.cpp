#include "setup/windows/path_list.h"

#include <windows.h>

#include <vector>

namespace path_list {

namespace {

std::wstring plain(std::wstring entry)
{
    if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"')
        entry = entry.substr(1, entry.size() - 2);
    while (entry.size() > 3 && (entry.back() == L'\\' || entry.back() == L'/'))
        entry.pop_back();
    return entry;
}

bool same(const std::wstring& a, const std::wstring& b)
{
    const std::wstring x = plain(a);
    const std::wstring y = plain(b);
    // The file system's own comparison of names: ordinal, case folded.
    return CompareStringOrdinal(x.data(), static_cast<int>(x.size()), y.data(),
                                static_cast<int>(y.size()), TRUE) == CSTR_EQUAL;
}

std::vector<std::wstring> entries(const std::wstring& path)
{
    std::vector<std::wstring> list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(L';', start);
        list.push_back(path.substr(start, end - start));
        if (end == std::wstring::npos)
            return list;
        start = end + 1;
    }
}

}  // namespace

std::wstring withFolder(const std::wstring& path, const std::wstring& folder)
{
    for (const std::wstring& entry : entries(path))
        if (same(entry, folder))
            return path;
    // Always a semicolon of our own, even after one that ends the value, so
    // that taking it away with the folder gives the value back as it was.
    return path.empty() ? folder : path + L";" + folder;
}

std::wstring withoutFolder(const std::wstring& path, const std::wstring& folder)
{
    std::wstring kept;
    bool first = true;
    for (const std::wstring& entry : entries(path)) {
        if (same(entry, folder))
            continue;
        if (!first)
            kept += L';';
        kept += entry;
        first = false;
    }
    return kept;
}

}  // namespace path_list
