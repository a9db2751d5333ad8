/*
 * Stands in for the view of a page model in tests. File picks, drops and view requests are served
 * from what the test put in the public fields beforehand: a pick or drop is used up once taken,
 * while an answer can serve again. What the page published is read back through the slice lookups.
 */
#include "tests/integration/page_harness.hpp"

#include <gtest/gtest.h>

namespace tavrel::test {

PageHarness::PageHarness(App& app, bool webHost)
    : app_(app),
      config_{app.config().portalUrl, app.config().recaptchaSiteKey, app.config().recaptchaScriptUrl,
              app.config().desktopMarker},
      webHost_(webHost),
      tasks_(app.io().get_executor()) {}

Task<std::vector<ViewFile>> PageHarness::chooseFiles(bool, std::string) {
  co_return std::exchange(chosen, {});
}

Task<std::vector<ViewFile>> PageHarness::takeDroppedFiles(std::uint64_t dropId) {
  // For an unknown id, operator[] adds an empty entry, so the page gets no files and the erase
  // leaves nothing behind.
  auto files = std::move(drops[dropId]);
  drops.erase(dropId);
  co_return files;
}

Task<json> PageHarness::askView(std::string kind, json args) {
  // Looked up first, because the next line moves kind away.
  const auto answer = answers.find(kind);
  requests.emplace_back(std::move(kind), std::move(args));
  co_return answer == answers.end() ? json() : answer->second;
}

const json& PageHarness::slice(const std::string& name) const {
  static const json none;
  const auto it = slices_.find(name);
  return it == slices_.end() ? none : it->second;
}

json PageHarness::listedSlice(const std::string& name) const {
  auto page = slice(name);
  const auto& list = slice(name + ".rows");
  if (!page.is_object()) return page;
  json rows = json::array();
  // With shown [2, 0], the result holds row 2, then row 0.
  if (list.is_object() && page["rowsVersion"] == list["version"]) {
    for (const auto& position : page["shown"]) rows.push_back(list["rows"].at(position.get<std::size_t>()));
  } else {
    ADD_FAILURE() << name << " shows rows of version " << page["rowsVersion"] << " beside rows of version "
                  << (list.is_object() ? list["version"] : json());
  }
  page["rows"] = std::move(rows);
  return page;
}

}  // namespace tavrel::test
