/*
 * Builds the command line that starts the restore program on a named configuration. Any name that
 * is not a plain file name is refused before it becomes a path.
 */
#include "agent/RestoreCommand.h"

#include "core/config/Configuration.h"
#include "foundation/Exception.h"
#include "foundation/StringUtil.h"
#include "foundation/VelostraProfile.h"

namespace velostra::agent {

RestoreCommand RestoreCommand::For(const std::wstring& configurationName) {
    if (!core::Configuration::IsPlainFileName(configurationName)) {
        throw InvalidFormatException(L"CagentApp::Restore", L"configuration name is not a file name");
    }
    // Program path index 0, and the config file path in quotes, so spaces in it stay one argument.
    return {VelostraProfile::GetProgramPath(0),
            FormatPrintf(L"\"%s\" /agent", VelostraProfile::GetConfigFilePath(configurationName).c_str())};
}

}  // namespace velostra::agent
