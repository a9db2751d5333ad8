/*
 * Checks how files from the view become staged files: which are refused for size, which are
 * dropped as repeats, and which start a background reading. Staging changes the caller's list in
 * place and returns a message about the refused files, or nothing when none was refused. The
 * workers hold the readings back, so the checks count the work handed over without any file being
 * read.
 */
#include "core/chat/staged_files.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

#include "tests/support/held_workers.hpp"

namespace tavrel {
namespace {

// The type is "text/csv" whatever the name, so a test that tells files apart by kind is relying on
// the name.
ViewFile viewFile(std::string name, std::size_t size) {
  return {std::move(name), "text/csv", std::string(size, 'x'), size};
}

// A file the view listed without bytes: above its upload limit.
ViewFile listedOnly(std::string name, std::size_t size) {
  return {std::move(name), "", "", size};
}

std::vector<std::string> namesOf(const std::vector<StagedFile>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.name + ":" + std::to_string(file.size()));
  return names;
}

TEST(FileSizeText, BytesKilobytesAndMegabytes) {
  struct Case {
    std::uint64_t bytes;
    std::string_view want;
  };
  // The unit follows the byte count before rounding: 1536 / 1024 = 1.5 shows as "2 KB", and
  // 1048575, one byte short of a megabyte, rounds up to "1024 KB" instead of becoming "1.0 MB".
  for (auto [bytes, want] : std::initializer_list<Case>{
           {0, "0 B"},
           {1023, "1023 B"},
           {1024, "1 KB"},
           {1536, "2 KB"},
           {1048575, "1024 KB"},
           {1048576, "1.0 MB"},
           {1572864, "1.5 MB"},
           {20971520, "20.0 MB"},
       })
    EXPECT_EQ(fileSizeText(bytes), want) << bytes;
}

TEST(StageFiles, RefusesFilesAboveTwentyMegabytesAndStagesEachFileOnce) {
  asio::io_context io;
  // Declared after io, so it is destroyed first, while the context behind the executor still
  // exists.
  test::HeldWorkers workers;
  const auto stage = [&](std::vector<StagedFile>& staged, std::vector<ViewFile> files) {
    return stageFiles(staged, std::move(files), workers, io.get_executor());
  };
  std::vector<StagedFile> staged;
  std::vector<ViewFile> first;
  first.push_back(viewFile("exact.csv", kStagedFileLimit));
  first.push_back(viewFile("a.csv", 3));
  first.push_back(viewFile("a.csv", 3));  // the same file twice in one drop
  EXPECT_EQ(stage(staged, std::move(first)), std::nullopt);
  EXPECT_EQ(namesOf(staged), (std::vector<std::string>{"exact.csv:20971520", "a.csv:3"}));

  std::vector<ViewFile> second;
  second.push_back(listedOnly("big.csv", kStagedFileLimit + 1));
  second.push_back(viewFile("a.csv", 3));  // already staged
  second.push_back(viewFile("a.csv", 4));  // the same name, another size
  second.push_back(listedOnly("huge.pdf", 50u << 20));
  // A refusal does not stop the batch: the second a.csv comes after big.csv and is still staged.
  // Name and size together identify a file, so "a.csv" with 3 bytes is a repeat and with 4 bytes
  // is new.
  EXPECT_EQ(stage(staged, std::move(second)), "big.csv is larger than 20 MB, huge.pdf is larger than 20 MB");
  EXPECT_EQ(namesOf(staged), (std::vector<std::string>{"exact.csv:20971520", "a.csv:3", "a.csv:4"}));
  EXPECT_EQ(staged[0].mimeType, "text/csv");
  // Each spreadsheet staged starts its one reading; a refused or repeated file starts none.
  EXPECT_EQ(workers.given(), 3u);
  EXPECT_TRUE(staged[0].reading && staged[1].reading && staged[2].reading);
}

TEST(StageFiles, OnlySpreadsheetsAreRead) {
  asio::io_context io;
  test::HeldWorkers workers;
  std::vector<StagedFile> staged;
  std::vector<ViewFile> files;
  files.push_back(viewFile("guide.pdf", 4));
  // The upper-case extension must still count as a spreadsheet. guide.pdf carries the same
  // "text/csv" type and is not read.
  files.push_back(viewFile("book.XLSX", 4));
  EXPECT_EQ(stageFiles(staged, std::move(files), workers, io.get_executor()), std::nullopt);
  EXPECT_EQ(workers.given(), 1u);
  EXPECT_FALSE(staged[0].reading);
  EXPECT_TRUE(staged[1].reading);
}

}  // namespace
}  // namespace tavrel
