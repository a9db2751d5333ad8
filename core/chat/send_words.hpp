#pragma once
#include <string_view>

namespace tavrel {

// Whether the user's words ask to keep the attached files ("save this to my workspace"), and
// not to leave them alone ("please don't save this file"). Whole words, any letter case.
bool wantsSaving(std::string_view text);

// Whether the words ask the agent to act (import, delete, send …), which in agent mode sends
// them through the decision gate first. Whole words, any letter case.
bool hasActionWord(std::string_view text);

}  // namespace tavrel
