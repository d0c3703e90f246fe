/*
 * Runs the remote-assistance plug-in's property page and its capture and restore of SMTP settings.
 * Each time the page is shown it fills itself from the configuration being replaced, falling back
 * to the plug-in parameters. filledFrom_ records which configuration it was filled from. Validated
 * input is kept in appliedSettings_ once the page is applied. Capture saves either those applied
 * settings or freshly loaded start settings into the new configuration, and Restore loads them
 * back and runs RunRemoteAssistance, which asks RemoteAssistanceTools for an incident file and
 * client information and mails them through CSmtp; the Send Test button runs the same path without
 * the message boxes.
 */
#include "plugins/Tanglemoor.RemoteAssistance/CPluginImpl.h"

#include <comdef.h>
#include <wrl/client.h>

#include <utility>
#include <vector>

#include "platform/com/ComModule.h"
#include "plugins/Tanglemoor.RemoteAssistance/CSmtp.h"
#include "plugins/Tanglemoor.RemoteAssistance/RemoteAssistanceTools.h"
#include "plugins/Tanglemoor.RemoteAssistance/resource.h"
#include "plugins/support/ErrorPrompt.h"
#include "plugins/support/Exception.h"
#include "plugins/support/FormatDictionaryText.h"

using VelostraCppLib::FormatDictionaryText;

const CLSID CLSID_TanglemoorRemoteAssistancePluginImpl = {
    0x509DE022, 0x001C, 0x4369, {0x97, 0x58, 0xC1, 0x05, 0xFF, 0xA2, 0x4C, 0x08}};
const GUID LIBID_TanglemoorRemoteAssistance = {
    0x188CC22D, 0x1FA5, 0x4860, {0x99, 0xC1, 0xDA, 0x9C, 0x61, 0xEF, 0x9B, 0xFC}};
const GUID APPID_TanglemoorRemoteAssistance = {
    0x327457CD, 0x0308, 0x4219, {0x82, 0x7A, 0xBD, 0xEE, 0xDA, 0xB5, 0xFE, 0x1A}};

namespace {

constexpr wchar_t kCaption[] = L"Velostra";
constexpr wchar_t kMailer[] = L"Velostra (Remote Assistance Plugin)";

// Pairs a dictionary key with the control whose caption it supplies; OnShowPage writes every one
// of them on each show.
const struct {
    const wchar_t* key;
    int control;
} kLabels[] = {
    {L"SmtpServerLabel", IDC_SMTP_SERVER_LABEL}, {L"SmtpPortLabel", IDC_SMTP_PORT_LABEL},
    {L"SmtpAuthLabel", IDC_SMTP_AUTH},           {L"SmtpAccountLabel", IDC_SMTP_ACCOUNT_LABEL},
    {L"SmtpPasswordLabel", IDC_SMTP_PASSWORD_LABEL}, {L"SmtpSendFromLabel", IDC_SEND_FROM_LABEL},
    {L"SmtpSendToLabel", IDC_SEND_TO_LABEL},     {L"ContactLabel", IDC_CONTACT_LABEL},
    {L"TestButtonLabel", IDC_SEND_TEST},
};

// Ties each edited SmtpSettings string to its edit control through a member pointer, so FillPage
// and ReadPage walk the same table in both directions and a field added here is filled and read
// with no further code.
const struct {
    std::wstring SmtpSettings::*member;
    int control;
} kEdits[] = {
    {&SmtpSettings::server, IDC_SMTP_SERVER},     {&SmtpSettings::port, IDC_SMTP_PORT},
    {&SmtpSettings::account, IDC_SMTP_ACCOUNT},   {&SmtpSettings::password, IDC_SMTP_PASSWORD},
    {&SmtpSettings::sendFrom, IDC_SEND_FROM},     {&SmtpSettings::sendTo, IDC_SEND_TO},
    {&SmtpSettings::contact, IDC_CONTACT},
};

// The text in the thread's ANSI code page, as the mail client takes it.
std::string Ansi(const std::wstring& text) {
    // Empty input skips both conversion calls.
    if (text.empty()) {
        return std::string();
    }
    // This first call passes no buffer and only measures the converted length; the second writes
    // into a string of exactly that size. If measuring fails it yields 0 and the result is an
    // empty string.
    const int length = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string narrow(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                          nullptr, nullptr);
    return narrow;
}

// Widens each byte as it stands; its only use here is the fixed English text of ECSmtp::Describe.
std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring WindowText(HWND window) {
    // The buffer holds the reported length plus one for the terminating NUL, and returning
    // text.data() cuts the string at that NUL.
    std::vector<wchar_t> text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    return text.data();
}

}  // namespace

CPluginImpl::CPluginImpl()
    : PluginBase(Dictionaries::WithPreviousConfiguration), PropertyPageBase(IDD_REMOTE_ASSISTANCE_PAGE) {
    // Notifications other than a click are ignored for both routed buttons.
    RouteCommand(IDC_SMTP_AUTH, [this](WORD code) {
        if (code == BN_CLICKED) {
            OnSmtpAuth();
        }
    });
    RouteCommand(IDC_SEND_TEST, [this](WORD code) {
        if (code == BN_CLICKED) {
            OnSendTest();
        }
    });
}

STDMETHODIMP CPluginImpl::GetClassInfo(ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    // *info is cleared first so a failed library load leaves it null; the type info is looked up
    // in the module's type library by this class's CLSID.
    Microsoft::WRL::ComPtr<ITypeLib> library;
    const HRESULT hr = velostra::com::ComModule::LoadTypeLibrary(library.GetAddressOf());
    return FAILED(hr) ? hr : library->GetTypeInfoOfGuid(CLSID_TanglemoorRemoteAssistancePluginImpl, info);
}

HRESULT CPluginImpl::OnInitialize() {
    // Each initialization starts with no fill, no password verdict and no applied settings, so the
    // first show loads the page anew.
    filledFrom_.reset();
    unreadable_.reset();
    applied_ = false;
    return AddPropertyPage(this);
}

void CPluginImpl::Prompt(long priority, const std::wstring& text) {
    if (Site() != nullptr) {
        Site()->Prompt(priority, _bstr_t(text.c_str()));
    }
}

// A password that cannot be read costs only the password: the other values
// are shown, and the user is told to type it again.
CPluginImpl::StartSettings CPluginImpl::LoadStartSettings() const {
    // Loads one source into a fresh StartSettings; a VelostraCppLib::Exception from Load is kept
    // rather than propagated, and whatever Load had set before throwing stays in settings.
    const auto load = [](IDictionary* dictionary, SmtpSettings::PasswordForm form) {
        StartSettings start;
        try {
            start.settings.Load(dictionary, form);
        } catch (const VelostraCppLib::Exception& error) {
            start.unreadable = error;
        }
        return start;
    };
    // The configuration being replaced is read with the protected password form only; when it
    // yields no server, the plug-in parameters are read instead, accepting a plain or protected
    // password, and their verdict replaces the first one.
    StartSettings start = load(PreviousConfiguration(), SmtpSettings::PasswordForm::Protected);
    if (start.settings.server.empty()) {
        start = load(Parameter(), SmtpSettings::PasswordForm::PlainOrProtected);
    }
    return start;
}

bool CPluginImpl::FilledFromCurrentConfiguration() const {
    // An empty filledFrom_ never matches, so a page never filled does not count as filled from the
    // current configuration.
    return filledFrom_ && *filledFrom_ == VelostraCppLib::ReadDictionaryEntries(PreviousConfiguration());
}

// The page is created long before it is shown, and the wizard listens to
// its prompts only while it is shown; the user may also pick another
// configuration to replace between two shows. So the page fills itself when
// it is shown: anew when the configuration being replaced changed since the
// last fill, else it keeps what the user typed.
void CPluginImpl::OnShowPage(UINT showCommand) {
    if (showCommand == SW_HIDE) {
        return;
    }
    try {
        // Captions are rewritten on every show, not only the first.
        for (const auto& label : kLabels) {
            ::SetDlgItemTextW(GetHandle(), label.control, FormatDictionaryText(Parameter(), label.key).c_str());
        }
        VelostraCppLib::DictionaryEntryList replaced = VelostraCppLib::ReadDictionaryEntries(PreviousConfiguration());
        // An empty filledFrom_ compares unequal to any entry list, so the first show after
        // OnInitialize or a recreated window always fills.
        if (filledFrom_ != replaced) {
            const StartSettings start = LoadStartSettings();
            // Recorded only after LoadStartSettings returned, so if anything above throws, the
            // next show tries the fill again.
            filledFrom_ = std::move(replaced);
            unreadable_ = start.unreadable;
            // A new fill drops an earlier apply, so Capture no longer uses settings typed for
            // another configuration.
            applied_ = false;
            FillPage(start.settings);
        }
        // The verdict is repeated on every show until OnApply clears it.
        if (unreadable_) {
            VelostraCppLib::PromptException(Site(), Parameter(), *unreadable_);
        }
    } catch (const VelostraCppLib::Exception& error) {
        VelostraCppLib::PromptException(Site(), Parameter(), error);
    }
}

// A window made anew shows what was applied, or is filled when shown.
bool CPluginImpl::OnInitDialog() {
    // After an apply the recreated controls get the applied values back; otherwise filledFrom_ is
    // cleared so the next OnShowPage fills the new, empty controls.
    if (applied_) {
        FillPage(appliedSettings_);
    } else {
        filledFrom_.reset();
    }
    return true;
}

void CPluginImpl::FillPage(const SmtpSettings& settings) {
    for (const auto& edit : kEdits) {
        ::SetDlgItemTextW(GetHandle(), edit.control, (settings.*edit.member).c_str());
    }
    // The authentication box follows from whether an account is stored, and account and password
    // are enabled only with it checked, as OnSmtpAuth keeps them.
    const bool account = !settings.account.empty();
    ::CheckDlgButton(GetHandle(), IDC_SMTP_AUTH, account ? BST_CHECKED : BST_UNCHECKED);
    ::EnableWindow(GetItem(IDC_SMTP_ACCOUNT), account);
    ::EnableWindow(GetItem(IDC_SMTP_PASSWORD), account);
}

SmtpSettings CPluginImpl::ReadPage() const {
    SmtpSettings settings;
    for (const auto& edit : kEdits) {
        // Every edit is read whether enabled or not; a disabled account field is empty because
        // OnSmtpAuth clears it when unchecked.
        settings.*edit.member = WindowText(GetItem(edit.control));
    }
    return settings;
}

HRESULT CPluginImpl::OnApply() {
    // Without a window there is nothing to read, so the earlier state stays and the apply
    // succeeds.
    if (GetHandle() == nullptr) {
        return S_OK;
    }
    const SmtpSettings settings = ReadPage();
    try {
        settings.Validate();
    } catch (const VelostraCppLib::Exception& error) {
        VelostraCppLib::PromptException(Site(), Parameter(), error);
        // S_FALSE leaves appliedSettings_ and applied_ as they were, after telling the user why.
        return S_FALSE;
    }
    appliedSettings_ = settings;
    applied_ = true;
    // The applied page holds the user's own password, so the unreadable-password prompt stops.
    unreadable_.reset();
    return S_OK;
}

void CPluginImpl::OnSmtpAuth() {
    const bool checked = ::IsDlgButtonChecked(GetHandle(), IDC_SMTP_AUTH) == BST_CHECKED;
    // Unchecking clears account and password so ReadPage returns an empty account and
    // RunRemoteAssistance sends without a login.
    if (!checked) {
        ::SetDlgItemTextW(GetHandle(), IDC_SMTP_ACCOUNT, L"");
        ::SetDlgItemTextW(GetHandle(), IDC_SMTP_PASSWORD, L"");
    }
    ::EnableWindow(GetItem(IDC_SMTP_ACCOUNT), checked);
    ::EnableWindow(GetItem(IDC_SMTP_PASSWORD), checked);
}

void CPluginImpl::OnSendTest() {
    // The button stays disabled while the send runs on this thread, so it cannot be started twice,
    // and is enabled again after success or a caught failure.
    const HWND button = GetItem(IDC_SEND_TEST);
    ::EnableWindow(button, FALSE);
    Prompt(PromptPriorityInformation, FormatDictionaryText(Parameter(), L"NowTesting"));
    try {
        const SmtpSettings settings = ReadPage();
        settings.Validate();
        // In test mode results are only prompted; no message box appears.
        RunRemoteAssistance(settings, true);
    } catch (const VelostraCppLib::Exception& error) {
        VelostraCppLib::PromptException(Site(), Parameter(), error);
    }
    ::EnableWindow(button, TRUE);
}

// What the page was applied with; without a page applied for the
// configuration being replaced, what the page would show.
long CPluginImpl::Capture() {
    // Applied settings are used only when they belong to the configuration being replaced now,
    // since the wizard may have swapped it after the apply.
    if (applied_ && FilledFromCurrentConfiguration()) {
        appliedSettings_.Save(Configuration());
        return 1;
    }
    const StartSettings start = LoadStartSettings();
    // An unreadable password is reported, and the settings are still saved with the password left
    // empty.
    if (start.unreadable) {
        VelostraCppLib::PromptException(Site(), Parameter(), *start.unreadable);
    }
    start.settings.Save(Configuration());
    return 1;
}

long CPluginImpl::Restore() {
    SmtpSettings settings;
    // The settings Capture saved are read back from this configuration and sent for real, with
    // message boxes.
    settings.Load(Configuration());
    RunRemoteAssistance(settings, false);
    return 1;
}

// A failure before the mail throws (the item fails); a failed mail is told
// to the user and the run still counts as done.
void CPluginImpl::RunRemoteAssistance(const SmtpSettings& settings, bool testMode) {
    // These steps stand outside the try, so their failures propagate as the item's failure rather
    // than as a mail error.
    const std::wstring work = RemoteAssistanceTools::WorkFolder();
    const std::wstring invitation = RemoteAssistanceTools::CreateIncidentFile(work);
    const std::wstring clientInfo = RemoteAssistanceTools::CollectClientInfo(work);
    try {
        CSmtp mail;
        // The sender address doubles as the display name, so the From line reads "addr" <addr>.
        mail.SetServer(Ansi(settings.server), settings.PortNumber());
        // A login is set only with an account, since CSmtp refuses a password without a login.
        if (!settings.account.empty()) {
            mail.SetUserName(Ansi(settings.account));
            mail.SetUserPassword(Ansi(settings.password));
        }
        mail.SetFromName(Ansi(settings.sendFrom));
        mail.SetFromAddress(Ansi(settings.sendFrom));
        mail.SetSubjectText(Ansi(FormatDictionaryText(Parameter(), L"MailSubject")));
        mail.AddTo(Ansi(settings.sendTo).c_str());
        // Makes CSmtp write "X-Priority: 2 (High)".
        mail.SetPriority(2);
        mail.SetMailerName(Ansi(kMailer));
        mail.AddBodyLine(Ansi(FormatDictionaryText(Parameter(), L"MailBody_1")));
        // Empty lines separate the three paragraphs of the body.
        mail.AddBodyLine("");
        mail.AddBodyLine(Ansi(FormatDictionaryText(Parameter(), L"MailBody_2", settings.contact)));
        mail.AddBodyLine("");
        mail.AddBodyLine(Ansi(FormatDictionaryText(Parameter(), L"MailBody_3")));
        mail.AddBodyLine("");
        mail.AddAttachment(Ansi(invitation));
        // With an empty clientInfo path only the invitation is attached.
        if (!clientInfo.empty()) {
            mail.AddAttachment(Ansi(clientInfo));
        }
        // The charset name comes from the dictionary and goes into the text part's Content-type
        // header.
        mail.Send(Ansi(FormatDictionaryText(Parameter(), L"MailCharset")));
    } catch (const ECSmtp& error) {
        Prompt(PromptPriorityError,
               FormatDictionaryText(Parameter(), L"SendError", error.GetErrorNum(), Wide(error.Describe())));
        if (!testMode) {
            ::MessageBoxW(nullptr, FormatDictionaryText(Parameter(), L"SendErrorMessageBox", settings.contact).c_str(),
                          kCaption, MB_OK | MB_ICONERROR);
        }
        return;
    }
    // Success is prompted with the recipient; the user's message box appears only on a real
    // restore.
    Prompt(PromptPriorityInformation, FormatDictionaryText(Parameter(), L"SendCompletion", settings.sendTo));
    if (!testMode) {
        ::MessageBoxW(nullptr, FormatDictionaryText(Parameter(), L"SendCompletionMessageBox", settings.contact).c_str(),
                      kCaption, MB_OK | MB_ICONWARNING);
    }
}
