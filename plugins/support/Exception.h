#pragma once
#include <string>

#include "pluginlib/VelostraLib.h"

namespace VelostraCppLib {

// The error plug-in code throws. It carries a message key and the values the
// message names; the text itself comes from the plug-in definition's
// parameters only where the error is caught and reported, so plug-in files
// hold no user texts.
class Exception {
public:
    Exception(const std::wstring& key, const std::wstring& argument);
    Exception(const Exception& other) = default;
    virtual ~Exception() = default;

    const std::wstring& GetKey() const { return key_; }
    int GetArgumentCount() const { return argumentCount_; }
    const std::wstring& GetArgument(int index) const;

    // The message: the template under the key, filled with the arguments.
    std::wstring FormatText(IDictionary* parameters) const;

private:
    std::wstring key_;
    int argumentCount_;
    std::wstring argument1_;
    std::wstring argument2_;
    std::wstring argument3_;
};

}  // namespace VelostraCppLib
