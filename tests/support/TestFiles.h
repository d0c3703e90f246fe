#pragma once
#include <windows.h>

#include <optional>
#include <string>

// Raw access to the files the tests make, independent of the code under test.
namespace velostra::test {

// The file's bytes, or nothing when it cannot be opened. Opened with every
// sharing mode, so a file another process holds open can still be read.
std::optional<std::string> TryReadBytes(const std::wstring& path);
// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
// Creates or replaces the file with exactly these bytes. A file that cannot be
// written fails the running test and answers false.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// The bytes of a resource of the module (null: the running program);
// empty when it has none.
std::string ResourceBytes(HMODULE module, UINT id, const wchar_t* type);
// The number of files (not folders) directly in the folder: temporary files
// left behind show up here.
int CountFiles(const std::wstring& folder);

}  // namespace velostra::test
