#pragma once

#include <string>

#include <windows.h>

namespace brisolde {

// A UTF-8 file name as the wide name the system's calls take.
inline std::wstring WidePath(const std::string& path)
{
    if (path.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    return wide;
}

}  // namespace brisolde
