// File names on Windows: the tools, the stand-in host and the checking layer keep
// names as UTF-8 and hand them to the wide (UTF-16) API, so that any name Windows allows works.
#pragma once

#if defined(_WIN32)

#include <string>

namespace common {

// UTF-8 to UTF-16 for the wide API; bytes that are not UTF-8 become U+FFFD.
std::wstring wideName(const std::string& utf8);

// UTF-16 from the wide API to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf8Name(const wchar_t* wide, std::size_t length);
std::string utf8Name(const std::wstring& wide);

// The system's words for an error code from GetLastError(), in UTF-8, without the
// trailing full stop and line end; "system error N" when the system has none.
std::string systemErrorWords(unsigned long code);

}  // namespace common

#endif
