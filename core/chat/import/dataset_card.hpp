#pragma once
#include <string_view>

#include "core/chat/files/imported_dataset.hpp"
#include "core/base/json_text.hpp"

namespace tavrel {

// The dataset card drawn under an announcing message (DatasetCardView of
// web/src/chat/ChatStates.ts): counts, badges, field chips with their questions, the two
// question buttons and the preview table.
json datasetCardView(const ImportedDataset& dataset, std::string_view locale);

}  // namespace tavrel
