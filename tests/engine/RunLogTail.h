#pragma once
#include <windows.h>

#include <string>

namespace velostra::test {

// What the process's error log received since construction, as the bytes of
// the file (the log is written in the ANSI code page; the lines the run and
// the wait write are ASCII).
class RunLogTail {
public:
    RunLogTail();
    std::string Text() const;
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }

private:
    std::wstring path_;
    long long start_ = 0;
};

}  // namespace velostra::test
