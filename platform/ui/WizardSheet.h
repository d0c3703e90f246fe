#pragma once
#include <windows.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "platform/ui/PropertySheetPage.h"

namespace velostra::ui {

// A modal Wizard97 sheet over PropertySheetW. Pages are added in order and
// must outlive DoModal; every resource (caption, bitmaps, icon, page
// templates and their texts) comes from one resource module.
//
//   WizardSheet sheet(IDS_CAPTION);
//   sheet.SetWatermark(IDB_WATERMARK); sheet.SetHeader(IDB_HEADER); sheet.SetIcon(IDI_WIZARD);
//   sheet.SetSheetFont(L"Segoe UI", 9);
//   sheet.AddPage(welcome); sheet.AddPage(name); ...
//   sheet.DoModal();
class WizardSheet {
public:
    // captionId: string-table id of the caption; module: null for the
    // current resource module.
    explicit WizardSheet(UINT captionId, HINSTANCE module = nullptr);
    virtual ~WizardSheet();
    WizardSheet(const WizardSheet&) = delete;
    WizardSheet& operator=(const WizardSheet&) = delete;

    void SetWatermark(UINT bitmapId) { watermarkId_ = bitmapId; }
    void SetHeader(UINT bitmapId) { headerId_ = bitmapId; }
    // The sheet's icon, also set as its big and small window icon.
    void SetIcon(UINT iconId) { iconId_ = iconId; }
    // Replaces the font of the sheet's own template before it is created;
    // a face that does not fit the template's room leaves the font alone.
    void SetSheetFont(const std::wstring& face, WORD points);
    void SetStartPage(UINT index) { startPage_ = index; }

    void AddPage(PropertySheetPage& page);

    // Runs the wizard: a positive value after Finish, 0 after Cancel, -1
    // when the sheet could not be created.
    INT_PTR DoModal(HWND parent = nullptr);

    // The sheet's window while it runs.
    HWND GetHandle() const { return hwnd_; }
    HINSTANCE GetModule() const;

protected:
    // PSCB_INITIALIZED: the sheet exists, its pages not all yet. The default
    // sets the icon.
    virtual void OnInitialized(HWND sheet);

private:
    static int CALLBACK SheetCallback(HWND hwnd, UINT message, LPARAM lParam);
    void OnPreCreate(void* dialogTemplate);

    UINT captionId_;
    HINSTANCE module_;
    UINT watermarkId_ = 0;
    UINT headerId_ = 0;
    UINT iconId_ = 0;
    UINT startPage_ = 0;
    std::wstring fontFace_;
    WORD fontPoints_ = 0;
    std::vector<PropertySheetPage*> pages_;
    HWND hwnd_ = nullptr;
};

}  // namespace velostra::ui
