#pragma once
#include <windows.h>

#include <string>

namespace velostra::ui::wizard {

// The icon of a page's message area.
enum MessageType : int {
    MessageInformation = 0,
    MessageWarning = 1,
    MessageError = 2,
};

// What a page's message area is to show: a string-table text or a text of
// its own; nothing when both are empty.
struct PageMessage {
    MessageType type = MessageInformation;
    UINT textId = 0;
    std::wstring text;

    static PageMessage Id(MessageType type, UINT textId) { return PageMessage{type, textId, std::wstring()}; }
    static PageMessage Text(MessageType type, std::wstring text) { return PageMessage{type, 0, std::move(text)}; }
    bool IsEmpty() const { return textId == 0 && text.empty(); }
    // The text to show, loading a string-table text.
    std::wstring Resolve() const;
};

}  // namespace velostra::ui::wizard
