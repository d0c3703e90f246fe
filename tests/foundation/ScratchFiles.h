#pragma once
#include <string>

// Raw access to the files the tests make, independent of the code under test.
namespace velostra::test {

// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::wstring& path);
// Creates or replaces the file with exactly these bytes.
void WriteBytes(const std::wstring& path, const std::string& bytes);
// The number of files (not folders) directly in the folder: temporary files
// left behind show up here.
int CountFiles(const std::wstring& folder);

}  // namespace velostra::test
