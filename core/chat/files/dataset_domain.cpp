/*
 * Guesses a dataset's subject by counting which domain's keywords occur in its headers.
 * classifyDatasetDomain joins and lower-cases the headers, scores each entry of kDomains against
 * that one text and keeps the best.
 */
#include "core/chat/files/dataset_domain.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

namespace tavrel {

namespace {

struct Domain {
  std::string_view label;
  std::initializer_list<std::string_view> keywords;
};

// Order matters, as the earlier entry wins a tie. Keywords must be lower case, like the text they
// are sought in.
const std::array<Domain, 7> kDomains = {{
    {"sales transactions",
     {"order", "revenue", "invoice", "sales", "customer", "amount", "total", "quantity", "product", "sku"}},
    {"financial records",
     {"account", "debit", "credit", "balance", "ledger", "expense", "tax", "payment", "budget"}},
    {"inventory or stock data", {"stock", "warehouse", "inventory", "item", "supplier", "reorder", "units"}},
    {"people or HR data", {"employee", "staff", "department", "salary", "role", "hire", "leave", "manager"}},
    {"marketing or campaign data",
     {"campaign", "click", "impression", "channel", "lead", "conversion", "spend"}},
    {"customer support data", {"ticket", "case", "issue", "priority", "resolution", "sla"}},
    {"logistics or delivery data", {"shipment", "delivery", "carrier", "tracking", "route", "dispatch"}},
}};

std::string lowerCased(const std::string& text) {
  std::string lower;
  // The root locale keeps the result independent of the user's language: Turkish rules would give
  // INVOICE a dotless i, and the keyword would be missed.
  icu::UnicodeString::fromUTF8(text).toLower(icu::Locale::getRoot()).toUTF8String(lower);
  return lower;
}

}  // namespace

std::optional<std::string> classifyDatasetDomain(const std::vector<std::string>& headers) {
  std::string joined;
  for (const auto& header : headers) {
    // The space keeps a keyword from matching across two headers, as "sla" would in "customs" and
    // "label".
    if (!joined.empty()) joined += ' ';
    joined += header;
  }
  const std::string text = lowerCased(joined);
  const Domain* best = nullptr;
  std::size_t bestScore = 0;
  for (const auto& domain : kDomains) {
    // A keyword counts once, however many headers hold it, and also inside longer words: "Orders",
    // "Subtotal" and "Stock" score 2 for sales and 1 for inventory.
    const auto score = static_cast<std::size_t>(
        std::count_if(domain.keywords.begin(), domain.keywords.end(),
                      [&](std::string_view keyword) { return text.find(keyword) != std::string::npos; }));
    if (score > bestScore) {
      best = &domain;
      bestScore = score;
    }
  }
  if (best == nullptr) return std::nullopt;
  return std::string(best->label);
}

}  // namespace tavrel
