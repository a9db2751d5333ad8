#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::tabular {

class ZipArchive;

// The shared string table of the workbook, read once; cells refer to its items by index. The
// items lie end to end in one text, repaired where they are not valid UTF-8, so that a cell
// showing an item as it is can point into that text instead of copying it.
class SharedStrings {
 public:
  // Where an item lies in the text.
  struct Item {
    std::uint32_t offset, length;
  };

  SharedStrings() : text_(std::make_shared<const std::string>()) {}
  SharedStrings(std::shared_ptr<const std::string> text, std::vector<Item> items)
      : text_(std::move(text)), items_(std::move(items)) {}

  std::size_t size() const { return items_.size(); }
  Item span(std::size_t index) const { return items_[index]; }
  std::string_view item(std::size_t index) const {
    return std::string_view(*text_).substr(items_[index].offset, items_[index].length);
  }
  const std::shared_ptr<const std::string>& text() const { return text_; }

 private:
  std::shared_ptr<const std::string> text_;
  std::vector<Item> items_;
};

SharedStrings readSharedStrings(ZipArchive& zip, std::string_view part);

}  // namespace tavrel::tabular
