#pragma once
#include <cstdio>
#include <memory>
#include <string>

namespace velostra {

class FileReplacement;

// One text file read or written through the C runtime's wide text streams.
// Without an encoding, text converts through the process's C locale (the
// user's ANSI code page, set once per process by the first successful open).
//
// Writing with a disposition other than DispositionAppend replaces the whole
// file: the text goes to a temporary file beside it, which takes the file's
// place in one step at Close (see FileReplacement). A write that cannot be
// stored (a character the encoding cannot represent, a full disk) throws, and
// the previous file stays as it was.
class TextFile {
public:
    enum Mode { ModeRead = 0, ModeWrite = 1 };
    enum Disposition { DispositionAppend = 0, DispositionCreate = 1, DispositionMustExist = 2 };

    explicit TextFile(const std::wstring& path);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // encoding: empty, or a C runtime encoding name such as "UTF-8".
    void Open(int mode, int disposition, const std::wstring& encoding = std::wstring());
    // Closes the file; a replacing write puts the new file in place here.
    void Close();

    bool IsOpen() const { return stream_ != nullptr; }
    const std::wstring& GetPath() const { return path_; }

    bool Exists() const;
    // Creates the missing folders of the path (not the file name itself).
    void CreateDirectories();

    std::wstring ReadToEnd();
    // The whole text of the file at path, in the user's ANSI code page; a file
    // that is not there reads as the empty text.
    static std::wstring ReadIfExists(const std::wstring& path);
    // Up to the next line feed (dropped) or the end.
    std::wstring ReadLine();
    bool HasMoreData();

    void Write(const std::wstring& text);
    void WriteLine(const std::wstring& text);

private:
    void Discard() noexcept;
    void Commit();

    std::wstring path_;
    std::wstring encoding_;
    std::unique_ptr<FileReplacement> replacement_;  // while a replacing write is open
    std::FILE* stream_ = nullptr;
    bool failed_ = false;
    int uncaughtAtOpen_ = 0;
};

}  // namespace velostra
