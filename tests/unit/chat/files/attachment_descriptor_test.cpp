/*
 * Checks what is worked out from staged files before they are sent with a message.
 * describeAttachments gives each file a kind and, for spreadsheets that can be read, row count,
 * headers and a guessed domain. buildAttachmentContext splits the files into a text of summaries
 * and a list of uploads. The kind and the domain are also tested alone through attachmentKind and
 * classifyDatasetDomain, with names and headers as their input.
 */
#include "core/chat/files/attachment_descriptor.hpp"

#include <gtest/gtest.h>

#include "core/chat/files/attachment_context.hpp"
#include "core/chat/files/attachment_summary.hpp"
#include "core/chat/files/dataset_domain.hpp"
#include "core/tabular/profile/file_profile.hpp"
#include "tests/unit/chat/files/staged_files.hpp"

namespace tavrel {
namespace {

// The kind comes from the name, so the broken book.xlsx is still a spreadsheet, but without the
// facts that need its content. The header line is not counted as a row: Sales.CSV has three lines
// and a rowCount of 2. For a readable file with no matching domain the field is present and null,
// while unreadable files lack it. An empty MIME type becomes application/octet-stream.
TEST(DescribeAttachments, AddsTheFactsOfReadableSpreadsheetsOnly) {
  const std::vector<StagedFile> files = {
      test::stagedFile("Sales.CSV", "Order ID,Customer,Amount\n1,a,2\n2,b,3\n"),
      test::stagedFile("notes.csv", "just,words\nx,y\n", ""),
      test::stagedFile("book.xlsx", "not a workbook", "application/vnd.ms-excel"),
      test::stagedFile("scan.pdf", "%PDF", "application/pdf"),
      test::stagedFile("notes", "text", ""),
  };
  std::vector<std::string> json;
  // The fields are compared as text, and ordered_json keeps them in the order in which they were
  // added.
  for (const auto& descriptor : describeAttachments(files))
    json.push_back(nlohmann::ordered_json(descriptor).dump());
  EXPECT_EQ(
      json,
      (std::vector<std::string>{
          R"({"name":"Sales.CSV","kind":"spreadsheet","mimeType":"text/csv","size":37,"contexts":[],)"
          R"("rowCount":2,"sheetCount":1,"headers":["Order ID","Customer","Amount"],"domain":"sales transactions"})",
          R"({"name":"notes.csv","kind":"spreadsheet","mimeType":"application/octet-stream","size":15,)"
          R"("contexts":[],"rowCount":1,"sheetCount":1,"headers":["just","words"],"domain":null})",
          R"({"name":"book.xlsx","kind":"spreadsheet","mimeType":"application/vnd.ms-excel","size":14,"contexts":[]})",
          R"({"name":"scan.pdf","kind":"document","mimeType":"application/pdf","size":4,"contexts":[]})",
          R"({"name":"notes","kind":"other","mimeType":"application/octet-stream","size":4,"contexts":[]})",
      }));
}

// Only the last ending counts, so data.csv.txt is a document. The dot is needed: a file named just
// "csv" has no ending and is "other".
TEST(AttachmentKind, TellsTheKindByTheEndOfTheNameInAnyCase) {
  struct Case {
    std::string_view name, kind;
  };
  for (auto [name, kind] : std::initializer_list<Case>{
           {"Sales.CSV", "spreadsheet"},
           {"book.xlsx", "spreadsheet"},
           {"old.XLS", "spreadsheet"},
           {"data.csv.txt", "document"},
           {"deck.pptx", "document"},
           {"README.md", "document"},
           {"photo.JPEG", "image"},
           {"icon.svg", "image"},
           {"notes", "other"},
           {"archive.zip", "other"},
           {"csv", "other"},
       })
    EXPECT_EQ(attachmentKind(name), kind) << name;
}

TEST(ClassifyDatasetDomain, ScoresKeywordsFoundInTheHeaders) {
  struct Case {
    std::vector<std::string> headers;
    std::optional<std::string> want;
  };
  // The domain with the most keyword hits wins, and a tie goes to the one that comes earlier in
  // the classifier. In the third case total_amount alone gives sales two hits, level with ticket
  // and priority for support, and sales comes first. In the fourth, three support words beat the
  // single Amount. No hit at all gives no domain.
  for (const auto& [headers, want] : std::vector<Case>{
           {{"Order ID", "Customer", "Amount"}, "sales transactions"},
           {{"Employee", "Ticket"}, "people or HR data"},  // one keyword each: the earlier domain
           {{"ticket", "priority", "total_amount"}, "sales transactions"},  // total and amount count twice
           {{"Ticket", "Priority", "SLA", "Amount"}, "customer support data"},
           {{"WAREHOUSE", "Item", "Units"}, "inventory or stock data"},
           {{"Shipment", "Carrier", "Route"}, "logistics or delivery data"},
           {{"name", "colour"}, std::nullopt},
           {{}, std::nullopt},
       })
    EXPECT_EQ(classifyDatasetDomain(headers), want) << (headers.empty() ? "" : headers[0]);
}

TEST(BuildAttachmentContext, SummarisesReadableSpreadsheetsAndUploadsTheRest) {
  const StagedFile a = test::stagedFile("a.csv", "x\n1\n");
  const StagedFile b = test::stagedFile("b.CSV", "y\nz\n");
  const StagedFile pdf = test::stagedFile("doc.pdf", "%PDF", "application/pdf");
  const StagedFile book = test::stagedFile("broken.xlsx", "zip?");
  const auto names = [](const std::vector<StagedFile>& files) {
    std::vector<std::string> out;
    for (const auto& file : files) out.push_back(file.name);
    return out;
  };

  // The two readable files are summarised in the order given, with a blank line between them,
  // although other files stand in between. The PDF and the workbook that cannot be read go to the
  // uploads, so no file is lost.
  const AttachmentContext mixed = buildAttachmentContext({a, pdf, book, b}, false);
  EXPECT_EQ(mixed.context, buildAttachmentSummary(tabular::profileFile(a.name, a.content),
                                                  {.temporary = true, .fileName = "a.csv"}) +
                               "\n\n" +
                               buildAttachmentSummary(tabular::profileFile(b.name, b.content),
                                                      {.temporary = true, .fileName = "b.CSV"}));
  EXPECT_EQ(names(mixed.uploads), (std::vector<std::string>{"doc.pdf", "broken.xlsx"}));

  // With the flag set nothing is summarised: even the readable a.csv is uploaded and the context
  // stays empty.
  const AttachmentContext raw = buildAttachmentContext({a, pdf}, true);
  EXPECT_EQ(raw.context, "");
  EXPECT_EQ(names(raw.uploads), (std::vector<std::string>{"a.csv", "doc.pdf"}));

  const AttachmentContext none = buildAttachmentContext({}, false);
  EXPECT_EQ(none.context, "");
  EXPECT_TRUE(none.uploads.empty());
}

// The limit applies to the joined text, not to each file: twelve summaries pass it once they
// average about 665 characters.
TEST(BuildAttachmentContext, CutsTheJoinedSummariesAt8000Characters) {
  std::string text = "h\n";
  for (int i = 0; i < 5; ++i) text += std::string(60, static_cast<char>('a' + i)) + "\n";
  std::vector<StagedFile> files;
  for (int i = 0; i < 12; ++i) files.push_back(test::stagedFile("f" + std::to_string(i) + ".csv", text));
  const AttachmentContext context = buildAttachmentContext(files, false);
  EXPECT_TRUE(context.context.ends_with("\n…"));
  // Counted in characters, not bytes, since "…" takes three bytes in UTF-8: 8000 kept characters
  // plus two added ones make 8002.
  EXPECT_EQ(test::characterCount(context.context), 8000u + 2);  // the cut, a line feed and "…"
  // Files whose summaries fall behind the cut are not uploaded instead.
  EXPECT_TRUE(context.uploads.empty());
}

}  // namespace
}  // namespace tavrel
