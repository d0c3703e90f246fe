#pragma once
#include <string>

#include "pluginlib/VelostraLib.h"

// The mail settings of the remote-assistance plug-in, as entered on its page
// and stored in the Configuration dictionary. The password is plain only in
// memory: stored, it is protected with the user's DPAPI key.
struct SmtpSettings {
    std::wstring server;
    std::wstring port;
    std::wstring account;
    std::wstring password;
    std::wstring sendFrom;
    std::wstring sendTo;
    std::wstring contact;

    // How a dictionary holds the password. What the plug-in stored
    // (Configuration, PreviousConfiguration) is only ever protected; a
    // default in the plug-in definition is written by whoever installs the
    // plug-in, plain unless it carries the protected form's marker.
    enum class PasswordForm { Protected, PlainOrProtected };

    // Values are read as stored. A password that cannot be unprotected
    // (stored by another user or on another PC, or in another form) throws
    // VelostraCppLib::Exception "SystemError", with the other six values
    // loaded by then and the password empty.
    void Load(IDictionary* dictionary, PasswordForm form = PasswordForm::Protected);
    void Save(IDictionary* dictionary) const;

    // The checks of the page's Apply and Send Test: "EmptyFields" when a
    // required value is empty, "InvalidSmtpPort" unless the port is a
    // number from 1 to 65535.
    void Validate() const;
    int PortNumber() const;

    // The stored form of a password: empty stays empty, anything else is
    // "DPAPI:" and the base64 of the protected blob.
    static std::wstring Protect(const std::wstring& password);
    static std::wstring Unprotect(const std::wstring& stored);
    static bool IsProtected(const std::wstring& stored);
};
