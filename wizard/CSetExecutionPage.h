/*
 * Declares the execution page together with its list box and edit dialog. The page owns both. The
 * dialog's public path and arguments fields are its input before DoModal and its output after
 * IDOK. Each list row points at an Entry that pairs a command line with its icon. applied_ records
 * which previous configuration last filled the list.
 */
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/workers/CommandLine.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GdiHandles.h"
#include "platform/ui/GradientListBox.h"
#include "wizard/CWizardPage.h"

namespace velostra::core {
class Configuration;
}

namespace velostra::ui::wizard {

// Dialog 500: a program or file path and its arguments.
class CExecutionDlg : public Dialog {
public:
    CExecutionDlg();

    // Shown on opening, and replaced by OnOK only when the user confirms.
    std::wstring path;
    std::wstring arguments;

protected:
    bool OnInitDialog() override;

private:
    void OnBrowse();
    void OnOK();
};

// The applications to start after a restore, each with its file's icon.
class CExecutionListBox : public GradientListBox {
public:
    struct Entry {
        // The source of the row's drawn text and of GetCommandLines.
        core::CommandLine commandLine;
        UniqueIcon icon;
    };

    void AddItem(const core::CommandLine& commandLine);
    void SetItem(Entry& entry, const core::CommandLine& commandLine);
    void RemoveAll();
    Entry* GetEntry(int index) const;
    std::vector<core::CommandLine> GetCommandLines() const;

    bool OnDrawItem(const DRAWITEMSTRUCT& item) override;
    bool OnMeasureItem(MEASUREITEMSTRUCT& item) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Every entry ever added lives until the list goes.
    std::vector<std::unique_ptr<Entry>> entries_;
};

class CSetExecutionPage : public CWizardPage {
public:
    explicit CSetExecutionPage(CWizardSession& session);

protected:
    bool OnInitDialog() override;
    bool OnSetActive() override;
    LRESULT OnWizardNext() override;
    LRESULT OnWizardBack() override;

private:
    void OnAdd();
    void OnEdit();
    void OnDelete();

    CExecutionListBox list_;
    CExecutionDlg dialog_;
    // Not owned. Starting at nullptr means a session without a previous configuration leaves the
    // empty list as it is on first activation.
    const core::Configuration* applied_ = nullptr;
};

}  // namespace velostra::ui::wizard
