/*
 * Turns a script in JSON into a first-in, first-out queue of faults. add checks the script's shape
 * and passes each response through parseFault, which reads the optional fields with wholeNumber
 * and flag; take then hands out one fault per call from the front. A response that leaves a field
 * out keeps the default of AgentFault, so {} queues a fault that changes nothing but still uses up
 * one turn.
 */
#include "sandbox/agent_scripts.hpp"

#include <stdexcept>

namespace tavrel::sandbox {
namespace {

// Only a JSON integer passes: 3 gives 3, while 3.0, "3" and -1 throw with the field's name in the
// message.
std::size_t wholeNumber(const Json& value, const char* name) {
  if (!value.is_number_integer() || value.get<std::int64_t>() < 0)
    throw std::invalid_argument(std::string(name) + " must be a whole number of 0 or more");
  return value.get<std::size_t>();
}

bool flag(const Json& spec, const char* name) {
  const auto it = spec.find(name);
  if (it == spec.end()) return false;
  if (!it->is_boolean()) throw std::invalid_argument(std::string(name) + " must be true or false");
  return it->get<bool>();
}

// Only an absent key means the default. A key present with null is refused like any other value of
// the wrong type.
AgentFault parseFault(const Json& spec) {
  if (!spec.is_object()) throw std::invalid_argument("each response must be an object");
  AgentFault fault;
  if (const auto it = spec.find("errorEvent"); it != spec.end()) {
    if (!it->is_object()) throw std::invalid_argument("errorEvent must be an object");
    fault.errorEvent = *it;
  }
  if (const auto it = spec.find("cutAfterEvents"); it != spec.end())
    fault.cutAfterEvents = wholeNumber(*it, "cutAfterEvents");
  if (const auto it = spec.find("delayMs"); it != spec.end())
    fault.delayBetweenEvents = std::chrono::milliseconds(wholeNumber(*it, "delayMs"));
  fault.creditsExhausted = flag(spec, "creditsExhausted");
  fault.malformedLines = flag(spec, "malformedLines");
  if (const auto it = spec.find("answer"); it != spec.end()) {
    if (!it->is_string() || it->get<std::string>().empty())
      throw std::invalid_argument("answer must be a non-empty text");
    fault.answerText = it->get<std::string>();
  }
  if (const auto it = spec.find("stampedPieces"); it != spec.end())
    fault.stampedPieces = wholeNumber(*it, "stampedPieces");
  return fault;
}

}  // namespace

void AgentScripts::add(const Json& script) {
  if (!script.is_object()) throw std::invalid_argument("the script must be an object");
  const auto responses = script.value("responses", Json());
  if (!responses.is_array() || responses.empty())
    throw std::invalid_argument("responses must be a non-empty array");
  // Everything is parsed into a separate queue first, so a bad third response throws before the
  // first two have reached faults_.
  std::deque<AgentFault> parsed;
  for (const auto& spec : responses) parsed.push_back(parseFault(spec));
  for (auto& fault : parsed) faults_.push_back(std::move(fault));
}

std::optional<AgentFault> AgentScripts::take() {
  if (faults_.empty()) return std::nullopt;
  auto fault = std::move(faults_.front());
  faults_.pop_front();
  return fault;
}

}  // namespace tavrel::sandbox
