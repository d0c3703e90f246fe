#pragma once
#include <string>

namespace velostra::test {

// The agent's program folder in these tests (holding a recorder named
// Velostra.exe) and its configuration root, a scratch folder; set up on the
// first call, before anything writes the error log.
const std::wstring& AgentProgramDir();
const std::wstring& AgentConfigRoot();

}  // namespace velostra::test
