/*
 * Writes and reads the per-channel volume list as comma-terminated decimals in the classic C
 * locale, so the text reads back the same whatever separators the user's locale uses.
 */
#include "plugins/Tanglemoor.Sound/VolumeText.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "plugins/Tanglemoor.Sound/SoundXml.h"

std::wstring FormatVolumeItem(double level) {
    std::wostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(6) << level << L',';
    return text.str();
}

std::vector<double> ParseVolumes(const std::wstring& text) {
    std::vector<double> levels;
    size_t start = 0;
    // Letting start reach size() makes the text after the last comma count as an item. For
    // example, "1.5,2.5" gives 1.5 and 2.5, and the trailing empty item of "1.5," is skipped.
    while (start <= text.size()) {
        size_t end = text.find(L',', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        const std::wstring item = text.substr(start, end - start);
        if (!item.empty()) {
            std::wistringstream reader(item);
            reader.imbue(std::locale::classic());
            double level = 0;
            reader >> level;
            // An item is rejected when no number can be read or text remains after it, as in
            // "1.5x". Whitespace around the number is accepted.
            if (reader.fail() || !(reader >> std::ws).eof()) {
                throw sound_xml::ProfileError();
            }
            levels.push_back(level);
        }
        start = end + 1;
    }
    return levels;
}
