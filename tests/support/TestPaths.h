#pragma once
#include <string>

// Where a test finds the build's outputs and fixtures, as Windows paths.
namespace velostra::test {

std::wstring ProgramDir();      // the installable program folder (bin)
std::wstring TestProgramDir();  // where the test programs live (testbin)
std::wstring SourceDir();       // the repository
std::wstring BuildDir();        // the build tree
std::wstring FixturePath(const std::wstring& relative);  // tests/fixtures/<relative>

// A fresh, empty folder under the build's scratch area, unique to this test.
std::wstring ScratchDir(const std::wstring& name);

}  // namespace velostra::test
