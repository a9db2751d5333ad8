#pragma once
#include <string>
#include <vector>

#include "core/chat/stream/stream_callbacks.hpp"

namespace tavrel::test {

// Callbacks that write every call, in order, as one line of text into `calls`.
StreamCallbacks recordCalls(std::vector<std::string>& calls);

}  // namespace tavrel::test
