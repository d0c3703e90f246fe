/*
 * Reads classic or extended dialog templates in memory and can rebuild one with another font.
 * Measure walks the whole template on every call: header fields, menu, class and caption strings,
 * the optional font block, then each item. From that Layout the public functions read the font,
 * size and caption, or copy the template around a new font block. The pointer must reach a
 * complete, well-formed template, such as one FindDialogTemplate returns.
 */
#include "platform/ui/DialogTemplateFont.h"

#include <cstring>

namespace velostra::ui {

namespace {

constexpr std::size_t kHeaderSize = 18;          // DLGTEMPLATE
constexpr std::size_t kExtendedHeaderSize = 26;  // DLGTEMPLATEEX up to cy
constexpr std::size_t kItemSize = 18;            // DLGITEMTEMPLATE
constexpr std::size_t kExtendedItemSize = 24;    // DLGITEMTEMPLATEEX up to id

WORD ReadWord(const BYTE* base, std::size_t offset) {
    WORD value = 0;
    std::memcpy(&value, base + offset, sizeof(value));
    return value;
}

DWORD ReadDword(const BYTE* base, std::size_t offset) {
    DWORD value = 0;
    std::memcpy(&value, base + offset, sizeof(value));
    return value;
}

// Rounds up to a multiple of four: 18 becomes 20 and 20 stays 20. Items must start on DWORD
// boundaries.
std::size_t AlignDword(std::size_t offset) { return (offset + 3) & ~static_cast<std::size_t>(3); }

// Past a name-or-ordinal field: 0 (none), 0xFFFF plus an ordinal, or a
// zero-terminated string.
std::size_t SkipNameOrOrdinal(const BYTE* base, std::size_t offset) {
    const WORD first = ReadWord(base, offset);
    // An ordinal is the 0xFFFF marker word followed by one WORD, so the field takes four bytes.
    if (first == 0xFFFF) {
        return offset + 4;
    }
    // Otherwise the field is a UTF-16 string. A lone zero word (no name) ends the loop at once and
    // gives offset + 2.
    while (ReadWord(base, offset) != 0) {
        offset += 2;
    }
    return offset + 2;
}

// Where the parts of a template lie.
struct Layout {
    bool extended = false;
    DWORD style = 0;
    std::size_t styleOffset = 0;
    WORD itemCount = 0;
    std::size_t sizeOffset = 0;  // cx, cy
    std::size_t titleOffset = 0;
    std::size_t fontStart = 0;  // after the title
    std::size_t fontEnd = 0;    // after the font (== fontStart without one)
    std::size_t faceOffset = 0;
    std::size_t itemsStart = 0;
    std::size_t end = 0;
};

Layout Measure(const void* dialogTemplate) {
    const auto* base = static_cast<const BYTE*>(dialogTemplate);
    Layout layout;
    // An extended template starts with dlgVer 1 and signature 0xFFFF; a classic one starts with
    // its style DWORD.
    layout.extended = ReadWord(base, 0) == 1 && ReadWord(base, 2) == 0xFFFF;
    std::size_t offset = 0;
    if (layout.extended) {
        // In DLGTEMPLATEEX the style follows dlgVer, signature, helpID and exStyle; the item count
        // is at 16 and cx, cy are at 22 and 24.
        layout.styleOffset = 12;
        layout.itemCount = ReadWord(base, 16);
        layout.sizeOffset = 22;
        offset = kExtendedHeaderSize;
    } else {
        // DLGTEMPLATE starts with style and exStyle, has the item count at 8, then x and y, and
        // cx, cy at 14 and 16.
        layout.styleOffset = 0;
        layout.itemCount = ReadWord(base, 8);
        layout.sizeOffset = 14;
        offset = kHeaderSize;
    }
    layout.style = ReadDword(base, layout.styleOffset);
    offset = SkipNameOrOrdinal(base, offset);  // menu
    offset = SkipNameOrOrdinal(base, offset);  // class
    layout.titleOffset = offset;
    offset = SkipNameOrOrdinal(base, offset);  // title
    layout.fontStart = offset;
    // The font block exists only with DS_SETFONT. It holds the point size, then in the extended
    // form a weight word and italic and charset bytes, then the face name.
    if ((layout.style & DS_SETFONT) != 0) {
        offset += layout.extended ? 6 : 2;  // points (weight, italic, charset)
        layout.faceOffset = offset;
        offset = SkipNameOrOrdinal(base, offset);
    }
    layout.fontEnd = offset;
    // With no font block, itemsStart is simply the caption's end rounded up.
    offset = AlignDword(offset);
    layout.itemsStart = offset;
    for (WORD item = 0; item < layout.itemCount; ++item) {
        // Each item is aligned, then has its fixed header, class and title. Last comes a
        // creation-data count word followed by that many bytes, so a count of 0 adds just 2.
        offset = AlignDword(offset);
        offset += layout.extended ? kExtendedItemSize : kItemSize;
        offset = SkipNameOrOrdinal(base, offset);  // class
        offset = SkipNameOrOrdinal(base, offset);  // title
        const WORD extra = ReadWord(base, offset);
        offset += 2 + extra;
    }
    // end stays unpadded after the last item; DialogTemplateSize reports it as it is.
    layout.end = offset;
    return layout;
}

void AppendBytes(std::vector<BYTE>& out, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const BYTE*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

}  // namespace

std::size_t DialogTemplateSize(const void* dialogTemplate) { return Measure(dialogTemplate).end; }

DialogTemplateFont ReadDialogTemplateFont(const void* dialogTemplate) {
    const Layout layout = Measure(dialogTemplate);
    DialogTemplateFont font;
    if ((layout.style & DS_SETFONT) == 0) {
        return font;
    }
    const auto* base = static_cast<const BYTE*>(dialogTemplate);
    // The point size is the font block's first word, in both forms.
    font.points = ReadWord(base, layout.fontStart);
    for (std::size_t offset = layout.faceOffset; ReadWord(base, offset) != 0; offset += 2) {
        font.face.push_back(static_cast<wchar_t>(ReadWord(base, offset)));
    }
    return font;
}

DialogTemplateFrame ReadDialogTemplateFrame(const void* dialogTemplate) {
    const Layout layout = Measure(dialogTemplate);
    const auto* base = static_cast<const BYTE*>(dialogTemplate);
    DialogTemplateFrame frame;
    // cx and cy are read as signed dialog units.
    frame.width = static_cast<short>(ReadWord(base, layout.sizeOffset));
    frame.height = static_cast<short>(ReadWord(base, layout.sizeOffset + 2));
    for (std::size_t offset = layout.titleOffset; ReadWord(base, offset) != 0; offset += 2) {
        frame.title.push_back(static_cast<wchar_t>(ReadWord(base, offset)));
    }
    return frame;
}

const void* FindDialogTemplate(HINSTANCE module, UINT templateId) {
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(templateId), RT_DIALOG);
    if (resource == nullptr) {
        return nullptr;
    }
    const HGLOBAL loaded = ::LoadResource(module, resource);
    return loaded == nullptr ? nullptr : ::LockResource(loaded);
}

std::vector<BYTE> ReplaceDialogTemplateFont(const void* dialogTemplate, const std::wstring& face, WORD points) {
    const Layout layout = Measure(dialogTemplate);
    const auto* base = static_cast<const BYTE*>(dialogTemplate);
    std::vector<BYTE> out;
    // Copies header, menu, class and caption unchanged; everything before the old font block.
    AppendBytes(out, base, layout.fontStart);
    const DWORD style = layout.style | DS_SETFONT;
    // The copy gets DS_SETFONT so the system reads the new font block, even if the original had
    // none.
    std::memcpy(out.data() + layout.styleOffset, &style, sizeof(style));
    AppendBytes(out, &points, sizeof(points));
    if (layout.extended) {
        // An existing extended font block keeps the four bytes after its point size. Without one,
        // the new block gets normal weight, no italic and the default charset.
        if ((layout.style & DS_SETFONT) != 0) {
            AppendBytes(out, base + layout.fontStart + 2, 4);  // weight, italic, charset
        } else {
            const WORD weight = FW_NORMAL;
            const BYTE italicAndCharset[2] = {FALSE, DEFAULT_CHARSET};
            AppendBytes(out, &weight, sizeof(weight));
            AppendBytes(out, italicAndCharset, sizeof(italicAndCharset));
        }
    }
    // The face goes in with its terminator: a 5-character face adds 12 bytes.
    AppendBytes(out, face.c_str(), (face.size() + 1) * sizeof(wchar_t));
    // The new font block can differ in length from the old one, so zeros pad up to the DWORD
    // boundary the first item needs.
    out.resize(AlignDword(out.size()), 0);
    // Both the old and the new item starts are multiples of four, so every item's alignment inside
    // the copied bytes still holds.
    AppendBytes(out, base + layout.itemsStart, layout.end - layout.itemsStart);
    return out;
}

}  // namespace velostra::ui
