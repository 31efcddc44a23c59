#pragma once

#include <string>

// The folders of a PATH value, as Windows reads it: entries parted by
// semicolons, compared without regard to case, to quotes around them or to
// a backslash at their end.
namespace path_list {

// `path` with `folder` last, unless one of its entries is that folder
// already. Whatever `path` was, withoutFolder() gives it back.
std::wstring withFolder(const std::wstring& path, const std::wstring& folder);

// `path` without the entries that are `folder`, and without the semicolon
// before each; every other entry, empty ones too, as it was.
std::wstring withoutFolder(const std::wstring& path, const std::wstring& folder);

}  // namespace path_list
