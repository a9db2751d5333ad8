#pragma once
#include <string>

#include "core/chat/profile/file_profile.hpp"

namespace tavrel {

// The question a field chip of the dataset card asks about that field, by its kind.
std::string buildFieldQuestion(const FileProfile& profile, const FieldProfile& field);

}  // namespace tavrel
