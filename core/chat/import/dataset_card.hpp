#pragma once
#include <string_view>

#include "core/base/json_text.hpp"
#include "core/chat/profile/imported_dataset.hpp"

namespace tavrel {

// The dataset card drawn under an announcing message (DatasetCardView of
// web/src/chat/ChatStates.ts): counts, badges, field chips with their questions, the two
// question buttons and the preview table.
json datasetCardView(const ImportedDataset& dataset, std::string_view locale);

}  // namespace tavrel
