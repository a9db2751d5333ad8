#pragma once
#include <string_view>

#include "core/chat/stream/stream_callbacks.hpp"

namespace tavrel {

// The agent answered with one JSON body instead of a stream: reports its answer text once
// (when there is any) and then its completion. `body` is the bytes as received; a body that
// is not a JSON object counts as an empty one.
void dispatchWholeAnswer(std::string_view body, std::string_view requestConversationId,
                         const StreamCallbacks& callbacks);

}  // namespace tavrel
