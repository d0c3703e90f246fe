#pragma once
#include <cstdint>
#include <string>

namespace velostra {

// Root of every failure the shared core throws. Each object carries its
// finished message "<where>: <what>", where <where> names the throwing class
// and method ("TextFile::Open"). Deliberately not derived from std::exception:
// catch sites catch this family first, then COM errors, then the rest.
class Exception {
public:
    Exception(const std::wstring& where, const std::wstring& what);
    virtual ~Exception() = default;

    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    std::wstring GetMessageText() const { return message_; }

private:
    std::wstring message_;
};

// A failed system call. The code is a Win32 error, an HRESULT or a C library
// errno; the message carries the system's text for it when there is one.
class RuntimeException : public Exception {
public:
    RuntimeException(const std::wstring& where, const std::wstring& operation, std::uint32_t code);
    std::uint32_t GetErrorCode() const { return code_; }

private:
    std::uint32_t code_;
};

class AccessViolationException : public Exception {
public:
    AccessViolationException(const std::wstring& where, const std::wstring& target);
    std::wstring GetTarget() const { return target_; }

private:
    std::wstring target_;
};

class AuthenticationFailureException : public Exception {
public:
    AuthenticationFailureException(const std::wstring& where, const std::wstring& target,
                                   const std::wstring& user);
    std::wstring GetTarget() const { return target_; }
    std::wstring GetUser() const { return user_; }

private:
    std::wstring target_;
    std::wstring user_;
};

class InvalidFormatException : public Exception {
public:
    InvalidFormatException(const std::wstring& where, const std::wstring& detail);
};

class LinkConnectionException : public Exception {
public:
    LinkConnectionException(const std::wstring& where, const std::wstring& target);
    std::wstring GetTarget() const { return target_; }

private:
    std::wstring target_;
};

class NotFoundException : public Exception {
public:
    NotFoundException(const std::wstring& where, const std::wstring& target);
    std::wstring GetTarget() const { return target_; }

private:
    std::wstring target_;
};

class NotSupportedFormatException : public Exception {
public:
    NotSupportedFormatException(const std::wstring& where, const std::wstring& target);
    std::wstring GetTarget() const { return target_; }

private:
    std::wstring target_;
};

class TimeoutException : public Exception {
public:
    TimeoutException(const std::wstring& where, const std::wstring& what, std::int32_t milliseconds);
    std::int32_t GetMilliseconds() const { return milliseconds_; }

private:
    std::int32_t milliseconds_;
};

}  // namespace velostra
