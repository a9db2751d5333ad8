// The spreadsheet the CSV benches profile: a generated sales export, the same bytes on every run.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tavrel::bench {

// A sales export of about `bytes` bytes with 20 columns: numbers in several notations, ISO and
// US dates, booleans, short and long text, quoted cells with delimiters, line breaks and quotes.
inline std::string generateSalesCsv(std::size_t bytes) {
  // A fixed seed, with plain modulo picks instead of the standard distributions, whose results
  // differ between libraries.
  std::mt19937_64 random(20240301);
  const auto pick = [&](auto& list) { return list[random() % list.size()]; };
  const std::array<std::string, 8> regions = {"North",   "South", "East", "West",
                                              "Central", "EMEA",  "APAC", "LATAM"};
  const std::array<std::string, 6> statuses = {"shipped",  "pending",   "cancelled",
                                               "returned", "delivered", "open"};
  // These cells are appended as they stand, so they already carry their CSV quoting, with inner
  // quotes doubled.
  const std::array<std::string, 5> notes = {"", "Rush order", "\"Gift, wrapped\"",
                                            "\"Call \"\"before\"\" delivery\"", "\"Two\nlines\""};
  std::vector<std::string> customers;
  // 7919 shares no factor with 100,000, so the 2,000 names are all different; i = 13 gives 102,947
  // and so "Customer 2947".
  for (int i = 0; i < 2000; ++i) customers.push_back("Customer " + std::to_string(i * 7919 % 100000));
  std::string csv =
      "order_id,order_date,ship_date,customer,region,product_sku,quantity,unit_price,amount,discount,paid,"
      "express,status,rating,email,us_date,currency_total,notes,score,comment\r\n";
  // The loop checks the size before each row, so the last row may run past the target; the extra
  // room is for that row.
  csv.reserve(bytes + 512);
  for (std::uint64_t row = 1; csv.size() < bytes; ++row) {
    // Stops at 28 so that the day exists in every month.
    const auto day = [&] { return std::to_string(1 + random() % 28); };
    const auto month = [&] { return std::to_string(1 + random() % 12); };
    const auto two = [](const std::string& s) { return s.size() == 1 ? "0" + s : s; };
    const double price = static_cast<double>(random() % 100000) / 100;
    const auto quantity = 1 + random() % 50;
    const auto cents = static_cast<std::uint64_t>(price * 100) * quantity;
    const std::string whole = std::to_string(cents / 100), fraction = two(std::to_string(cents % 100));
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
      // Puts a comma wherever a multiple of three digits remains: "1234567" gets one before index
      // 1 (6 left) and one before index 4 (3 left), giving 1,234,567. The test on i keeps "123"
      // from starting with a comma.
      if (i > 0 && (whole.size() - i) % 3 == 0) grouped += ',';
      grouped += whole[i];
    }
    csv += std::to_string(100000 + row) + ',';
    csv += "2024-" + two(month()) + '-' + two(day()) + ',';
    csv += "2024-" + two(month()) + '-' + two(day()) + 'T' + two(std::to_string(random() % 24)) + ":30:00Z,";
    csv += pick(customers) + ',' + pick(regions) + ",SKU-" + std::to_string(random() % 5000) + ',';
    // to_string writes six decimals, so 12.5 appears as 12.500000. The total is quoted because its
    // grouping commas would otherwise split the cell.
    csv += std::to_string(quantity) + ',' + std::to_string(price) + ",\"" + grouped + '.' + fraction + "\",";
    csv += std::to_string(random() % 30) + "%," + (random() % 2 ? "yes" : "no") + ',' +
           (random() % 3 ? "true" : "false") + ',' + pick(statuses) + ',';
    csv += std::to_string(static_cast<double>(random() % 50) / 10) + ",buyer" +
           std::to_string(random() % 90000) + "@example.com,";
    // The month and day are left unpadded here, as in 3/7/2023, unlike the ISO columns.
    csv += month() + '/' + day() + "/2023,\"$" + grouped + '.' + fraction + "\"," + pick(notes) + ',';
    // Converted to signed before subtracting, as an unsigned result below 1,000 would wrap; the
    // range is -1,000 to 1,000.
    csv += std::to_string(static_cast<std::int64_t>(random() % 2001) - 1000) + ',';
    csv += random() % 4 ? "Customer asked about delivery times and invoice copies" : "";
    csv += "\r\n";
  }
  return csv;
}

}  // namespace tavrel::bench
