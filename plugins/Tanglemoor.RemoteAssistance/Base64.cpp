/*
 * Base64 with the '+' and '/' alphabet and '=' padding. Encoding turns each 3-byte group into four
 * characters and pads a one- or two-byte tail. Decoding gathers 6 bits per character and emits a
 * byte whenever 8 are held. It stops at the first character outside the alphabet, so '=' ends it
 * and any leftover bits are dropped.
 */
#include "plugins/Tanglemoor.RemoteAssistance/Base64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int DigitValue(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

}  // namespace

std::string Base64Encode(const unsigned char* bytes, std::size_t length) {
    std::string text;
    // Four characters per started group of three: 5 bytes reserve 8.
    text.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Example: "Man" (0x4D 0x61 0x6E) forms 0x4D616E and gives "TWFu".
        const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += kAlphabet[(group >> 6) & 63];
        text += kAlphabet[group & 63];
    }
    if (i < length) {
        const bool two = i + 1 < length;
        // Example: the single byte "M" gives "TQ==", and the two bytes "Ma" give "TWE=".
        const unsigned group = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        text += two ? kAlphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::vector<unsigned char> Base64Decode(const std::string& text) {
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() / 4 * 3 + 2);
    unsigned group = 0;
    int bits = 0;
    for (char c : text) {
        const int value = DigitValue(c);
        if (value < 0) {
            break;
        }
        // Older bits shift out of the top of group, but at most 13 low bits are ever still needed,
        // so the lost bits are never read.
        group = (group << 6) | static_cast<unsigned>(value);
        bits += 6;
        // Example: "TQ==": T (19) then Q (16) hold 12 bits, one byte 0x4D is emitted, 4 bits
        // remain, and the '=' then stops the loop.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<unsigned char>((group >> bits) & 0xFF));
        }
    }
    return bytes;
}
