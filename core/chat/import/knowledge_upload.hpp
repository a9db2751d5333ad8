#pragma once
#include <string>

#include "core/chat/files/staged_file.hpp"
#include "core/chat/import/import_services.hpp"

namespace tavrel {

// What uploading one file to AI Knowledge gives.
struct KnowledgeUpload {
  std::string documentId;
  std::string datasetId;
  std::string sourceName;  // the full file name
};

// Appends the file's bytes in standard Base64, with padding, without line breaks, to `out`
// (an upload's body, so that the text needs no copy of its own).
void readFileAsBase64(const StagedFile& file, std::string& out);

// Uploads the file to the user's knowledge dataset (the first of their `llm_user_settings`).
// Throws with the message the chat shows as the record's knowledge error.
Task<KnowledgeUpload> uploadFileToKnowledge(ImportServices services, StagedFile file);

}  // namespace tavrel
