#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace velostra::ui::wizard {

// What may name a configuration, and the names the wizard proposes. A name is
// a folder under the configuration root and a shortcut on the desktop.
class NameRules {
public:
    // 0 when the (trimmed) name is acceptable, else the text of the refusal:
    // 223 for an empty name, 224 for one that is not a plain file name (a
    // forbidden character, a trailing dot, "." or "..") or that is the
    // wizard's scratch folder "temp" in any case.
    static UINT Check(const std::wstring& name);

    // The icon's name text, or "<text>(n)" with the first n from 1 on that no
    // listed configuration bears.
    static std::wstring Propose(const std::wstring& iconName, const std::vector<std::wstring>& listed);

    // The icon ids 5 to 8 and their radio buttons; anything else is home.
    static int IconButtonOf(int iconId);
    static int IconIdOf(int button);
    // The icon's name text id (333 to 336).
    static UINT NameTextOf(int iconId);
};

}  // namespace velostra::ui::wizard
