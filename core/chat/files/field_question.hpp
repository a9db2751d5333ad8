#pragma once
#include <string>

#include "core/tabular/profile/file_profile.hpp"

namespace tavrel {

// The question a field chip of the dataset card asks about that field, by its kind.
std::string buildFieldQuestion(const tabular::FileProfile& profile, const tabular::FieldProfile& field);

}  // namespace tavrel
