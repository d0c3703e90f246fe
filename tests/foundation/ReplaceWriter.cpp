// Test helper: replaces one file with a few megabytes of text, the way the
// programs do, so that a test can end it hard at any moment.
//   replace-writer text|xml <target> <variant letter>
// Any other kind ends at once with exit code 2.
#include <windows.h>

#include <string>

#include "foundation/ComApartmentGuard.h"
#include "foundation/DOMDocument.h"
#include "foundation/TextFile.h"

namespace {

// About 2.5 MB of UTF-8 text, different for each variant letter.
std::wstring Text(wchar_t variant) {
    std::wstring text;
    text.reserve(2600000);
    const std::wstring line = std::wstring(L"10.0.0.1\tserver-") + variant + L" \x00E9\x00E8 # ";
    for (int i = 0; i < 80000; ++i) {
        text += line + std::to_wstring(i) + L"\n";
    }
    return text;
}

void Write(const std::wstring& kind, const std::wstring& target, wchar_t variant) {
    if (kind == L"xml") {
        velostra::DOMDocument document;
        document.LoadXML(L"<Velostra><Text>" + Text(variant) + L"</Text></Velostra>");
        document.Save(target);
        return;
    }
    velostra::TextFile file(target);
    file.Open(velostra::TextFile::ModeWrite, velostra::TextFile::DispositionCreate, L"UTF-8");
    file.Write(Text(variant));
    file.Close();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        return 2;
    }
    velostra::ComApartmentGuard apartment;
    apartment.Initialize(COINIT_APARTMENTTHREADED);
    const std::wstring kind = argv[1];
    const std::wstring target = argv[2];
    if (kind != L"text" && kind != L"xml") {
        return 2;
    }
    try {
        Write(kind, target, argv[3][0]);
    } catch (...) {
        return 1;
    }
    return 0;
}
