/*
 * Sets up the agent's test environment once per process. The program folder gets a Velostra.ini
 * whose ConfigRoot names a scratch folder, and the profile is told that the agent's executable
 * lives in that folder. Configuration-root lookups then read that ini.
 */
#include "AgentTestSupport.h"

#include <windows.h>

#include "TestPaths.h"
#include "foundation/VelostraProfile.h"

namespace velostra::test {

const std::wstring& AgentProgramDir() {
    // A function-local static runs this lambda only on the first call, so the ini is written once
    // per process.
    static const std::wstring folder = [] {
        const std::wstring program = TestProgramDir() + L"\\agent-program";
        const std::wstring root = ScratchDir(L"agent-root");
        ::WritePrivateProfileStringW(L"Velostra", L"ConfigRoot", root.c_str(), (program + L"\\Velostra.ini").c_str());
        VelostraProfile::SetProgramFileName(program + L"\\VelostraAgent.exe");
        return program;
    }();
    return folder;
}

const std::wstring& AgentConfigRoot() {
    static const std::wstring root = [] {
        // The program folder must be prepared first, because the root is resolved through the
        // program file name and the ini that setup writes.
        AgentProgramDir();
        return VelostraProfile::GetConfigRootPath(L"");
    }();
    return root;
}

}  // namespace velostra::test
