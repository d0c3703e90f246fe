#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/') and '=' as
// fill: the login and attachments of a mail, and the stored mail password.

std::string Base64Encode(const unsigned char* bytes, std::size_t length);
inline std::string Base64Encode(const std::string& bytes) {
    return Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Decoding stops at the first '=' or the first character outside the
// alphabet; a trailing group of one character carries no whole byte.
std::vector<unsigned char> Base64Decode(const std::string& text);
