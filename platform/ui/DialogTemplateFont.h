#pragma once
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace velostra::ui {

// Dialog templates in memory (DLGTEMPLATE or DLGTEMPLATEEX, with items).

// The template's size in bytes, items included.
std::size_t DialogTemplateSize(const void* dialogTemplate);

// The font the template names; empty face when it names none (DS_SETFONT off).
struct DialogTemplateFont {
    std::wstring face;
    WORD points = 0;
};
DialogTemplateFont ReadDialogTemplateFont(const void* dialogTemplate);

// The size (dialog units) and caption a template gives its dialog.
struct DialogTemplateFrame {
    short width = 0;
    short height = 0;
    std::wstring title;
};
DialogTemplateFrame ReadDialogTemplateFrame(const void* dialogTemplate);

// A dialog template resource of the module; null when there is none.
const void* FindDialogTemplate(HINSTANCE module, UINT templateId);

// A copy of the template with the font replaced (and DS_SETFONT set); an
// extended template keeps its weight, italic and character set.
std::vector<BYTE> ReplaceDialogTemplateFont(const void* dialogTemplate, const std::wstring& face, WORD points);

}  // namespace velostra::ui
