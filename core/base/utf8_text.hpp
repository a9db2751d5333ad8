#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrel {

// A leading UTF-8 byte order mark removed, if there is one.
std::string_view dropByteOrderMark(std::string_view bytes);

bool isValidUtf8(std::string_view bytes);

// The bytes as UTF-8 with every ill-formed sequence (its maximal subpart) replaced by U+FFFD,
// as text decoders on the web do.
std::string toValidUtf8(std::string_view bytes);

// The first `count` characters (code points) of UTF-8 text; the whole text when it is shorter.
std::string_view firstCharacters(std::string_view text, std::size_t count);

}  // namespace tavrel
