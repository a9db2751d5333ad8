/*
 * Runs the profile command in process on real files in a temporary folder and checks its exit
 * status, output text and error text. The fixture writes the input files, and its run helper
 * empties both streams before each call, so a check sees the text of one call alone. The cases
 * cover the plain summary, the JSON lines, and what happens with unreadable files and bad
 * arguments.
 */
#include "core/app/profile_command.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/base/json_text.hpp"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

class ProfileCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process share the name and rely on TearDown removing the folder between
    // them.
    folder = fs::temp_directory_path() / ("tavrel-profile-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string write(const std::string& name, const std::string& bytes) {
    const auto path = folder / name;
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before the
    // command opens the path.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return runProfileCommand(args, out, err);
  }

  fs::path folder;
  std::ostringstream out, err;
};

TEST_F(ProfileCommandTest, PrintsTheTemporarySummaryOfEachSpreadsheet) {
  const auto sales = write("sales.csv", "region,amount\nNorth,10\nSouth,20\n");
  const auto guide = write("guide.pdf", "%PDF-1.4");
  EXPECT_EQ(run({sales, guide}), 0);
  EXPECT_EQ(err.str(), "");
  const auto text = out.str();
  EXPECT_TRUE(
      text.starts_with("Attached file (temporary analysis only — NOT saved): sales.csv\n"
                       "Rows: 2; fields: 2\nField profile:\n"))
      << text;
  EXPECT_NE(text.find("- amount [number] min=10 max=20 mean=15 sum=30"), std::string::npos) << text;
  EXPECT_TRUE(
      text.ends_with("\n\nguide.pdf: not a spreadsheet; the chat sends it to the agent as an upload\n"))
      << text;
}

TEST_F(ProfileCommandTest, WritesOneJsonLinePerFile) {
  const auto sales = write("sales.csv", "region,amount\nNorth,10\n");
  const auto guide = write("guide.pdf", "%PDF-1.4");
  EXPECT_EQ(run({"--json", sales, guide}), 0);
  std::istringstream lines(out.str());
  std::string line;
  std::vector<json> parsed;
  while (std::getline(lines, line)) parsed.push_back(json::parse(line));
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["profile"]["sourceName"], "sales");
  EXPECT_EQ(parsed[0]["profile"]["rowCount"], 1);
  EXPECT_EQ(parsed[0]["descriptor"]["kind"], "spreadsheet");
  EXPECT_EQ(parsed[0]["descriptor"]["headers"], json::array({"region", "amount"}));
  EXPECT_EQ(parsed[0]["descriptor"]["mimeType"], "application/octet-stream");
  EXPECT_TRUE(parsed[1]["profile"].is_null());
  EXPECT_EQ(parsed[1]["descriptor"]["kind"], "document");
  // The size is in bytes: "%PDF-1.4" has 8.
  EXPECT_EQ(parsed[1]["descriptor"]["size"], 8);
}

TEST_F(ProfileCommandTest, ReportsWhatCannotBeReadAndGoesOn) {
  const auto sales = write("sales.csv", "region\nNorth\n");
  const auto broken = write("broken.xlsx", "not a workbook");
  const auto missing = (folder / "missing.csv").string();
  // One failed file is enough for status 1, even though sales.csv is still summarised after the
  // two failures.
  EXPECT_EQ(run({broken, missing, sales}), 1);
  EXPECT_EQ(err.str(), "tavrel-agent profile: " + broken + ": Could not read this file\n" +
                           "tavrel-agent profile: " + missing + ": No such file or directory\n");
  EXPECT_TRUE(out.str().starts_with("Attached file (temporary analysis only — NOT saved): sales.csv\n"));

  // No arguments, a flag without a file and an unknown flag all give status 2. The last has a
  // readable file, which must not be profiled.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--json"}, {"--csv", sales}}) {
    EXPECT_EQ(run(args), 2);
    EXPECT_NE(err.str().find("usage: tavrel-agent profile [--json] FILE..."), std::string::npos);
    EXPECT_EQ(out.str(), "");
  }
}

}  // namespace
}  // namespace tavrel
