#pragma once
// The deterministic agent: what it answers to a question, computed from the workspace's imported
// rows — the plan, findings, answer text, sources, the rich response, and the request for an
// integration's details when the question asks to connect one.
#include <string>
#include <vector>

#include "sandbox/workspace_datasets.hpp"

namespace tavrel::sandbox {

struct AgentQuestion {
  std::string message;
  std::string context;
  bool agentMode = false;
  std::vector<std::string> fileNames;
};

struct AgentAnswer {
  std::vector<std::string> tools;  // the plan, in order
  int maxIterations = 1;
  std::vector<Json> findings;  // {title, severity, status, tool}
  Json interaction;            // null, or {kind, question, options, integration}
  std::string text;            // Markdown
  Json sources = Json::array();
  Json richResponse;  // null, or {title, summary, components}
};

AgentAnswer composeAnswer(const AgentQuestion& question, const std::vector<Dataset>& datasets);

}  // namespace tavrel::sandbox
