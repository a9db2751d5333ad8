#pragma once
#include <string>

namespace tavrel {

// A random version 4 UUID in its 36-character lower-case form, from the system's secure random
// source; throws std::system_error when that source cannot be read.
std::string uuidV4();

}  // namespace tavrel
