#pragma once
#include <cstdio>
#include <string>

namespace VelostraCppLib {

// A text file for plug-in code: opens without throwing (callers test the
// result and throw their own Exception with a message key) and never creates
// folders. Files opened without an encoding use the user's ANSI code page.
class TextFile {
public:
    enum Mode { ModeRead = 0, ModeWrite = 1 };

    // Sets the process's C locale to the user's default, which decides the
    // code page of files opened without an encoding.
    explicit TextFile(const std::wstring& path);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // mode ModeWrite truncates or appends; any other mode reads. encoding: a
    // C runtime encoding name such as L"UTF-8", or null for none.
    bool TryOpen(int mode, bool truncate, const wchar_t* encoding);
    // False when a write or the close itself failed (a full disk): the file
    // may not hold what was written.
    bool Close();

    std::wstring GetPath() const { return path_; }
    bool IsOpen() const { return open_; }
    bool Exists() const;

    // Up to the next line feed (dropped) or the end.
    std::wstring ReadLine();
    bool HasMoreData();
    void WriteLine(const std::wstring& text);

private:
    std::wstring path_;
    std::FILE* stream_ = nullptr;
    bool open_ = false;
};

}  // namespace VelostraCppLib
