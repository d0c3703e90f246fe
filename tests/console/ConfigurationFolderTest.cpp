// The folder the console hands to the restore: where config.xml really is,
// however the caller wrote its path.
#include <windows.h>

#include <string>

#include <gtest/gtest.h>

#include "console/ConfigurationFolder.h"

namespace {

using velostra::ui::console::ConfigurationFolder;

// GetCurrentDirectoryW leaves off the trailing backslash except at a drive root, so one is added
// only when missing, matching the folder form the cases expect.
std::wstring CurrentDirectory() {
    wchar_t buffer[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, buffer);
    std::wstring folder = buffer;
    if (folder.back() != L'\\') {
        folder += L'\\';
    }
    return folder;
}

TEST(ConfigurationFolder, FolderOfEachFormOfPath) {
    const std::wstring current = CurrentDirectory();
    // The first three characters give the drive root, for example "D:\" when the tests run in
    // D:\work.
    const std::wstring driveRoot = current.substr(0, 3);
    const struct {
        const wchar_t* path;
        std::wstring expected;
    } cases[] = {
        {L"C:\\Configs\\Office\\config.xml", L"C:\\Configs\\Office\\"},
        {L"C:/Configs/Home/config.xml", L"C:\\Configs\\Home\\"},
        {L"C:\\config.xml", L"C:\\"},
        {L"\\\\server\\share\\Office\\config.xml", L"\\\\server\\share\\Office\\"},
        {L"config.xml", current},
        // The root of the current drive, not the current directory.
        {L"\\config.xml", driveRoot},
        {L"Office\\config.xml", current + L"Office\\"},
    };
    // The trace names the path, so a failure shows which form broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        EXPECT_EQ(c.expected, ConfigurationFolder(c.path));
    }
}

TEST(ConfigurationFolder, PathLongerThanMaxPathIsKeptWhole) {
    std::wstring folder = L"C:\\";
    // Each step adds 17 characters, so the loop stops after 24 of them at 3 + 408 = 411
    // characters; with config.xml the path is 421, well over MAX_PATH (260).
    while (folder.size() < 400) {
        folder += L"deep-folder-name\\";
    }
    EXPECT_EQ(folder, ConfigurationFolder(folder + L"config.xml"));
}

}  // namespace
