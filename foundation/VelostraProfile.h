#pragma once
#include <map>
#include <string>

namespace velostra {

// Where everything lives: the program folder, the settings file Velostra.ini
// beside the program, the configuration root and the files under both.
// Stateless: every call reads the program path and the settings file afresh.
class VelostraProfile {
public:
    // Value of key in section "Velostra" of the settings file; empty when absent.
    static std::wstring GetIniString(const std::wstring& key);
    // The Locale setting when it is a plain language tag (such as "ja" or
    // "zh-CN"), else the empty text.
    static std::wstring GetLocale();
    static bool IsStatsEnabled();
    // The Version setting, "X.X.X.X" when empty.
    static std::wstring GetVersion();

    // path with a backslash appended unless it ends in one.
    static std::wstring AddBackslash(const std::wstring& path);

    // Program folder (ends with a backslash) + name.
    static std::wstring GetModulePath(const std::wstring& name);
    static std::wstring GetIniFileName();
    // Configuration root (ends with a backslash) + relative name.
    static std::wstring GetConfigRootPath(const std::wstring& relativeName);
    static std::wstring GetConfigFilePath(const std::wstring& configurationName);
    static std::wstring GetErrorLogPath();
    static std::wstring GetHelpFilePath();
    static std::wstring GetPluginFolderPath();
    // 0: the restore program; any other index: the program folder.
    static std::wstring GetProgramPath(int index);
    // "<program base name>_<Locale>.dll", a file name without folder.
    static std::wstring GetResourceDllName();
    // Configuration name -> its config.xml path, for each folder in the root.
    static std::map<std::wstring, std::wstring> GetConfigurations();

    // The running program's full file name.
    static std::wstring GetProgramFileName();
    // Lets tests place the program (and so its settings file) in a folder of
    // their own; the empty text returns to the real program file.
    static void SetProgramFileName(const std::wstring& path);
};

}  // namespace velostra
