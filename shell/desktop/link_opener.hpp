#pragma once
#include <string>
#include <string_view>

namespace tavrel {

// Addresses the shell opens outside the window: "http://", "https://", "mailto:" and "tel:".
bool isOutwardAddress(std::string_view url);

// On the GTK thread: opens an outward address with the system's default handler; other
// addresses are refused. Failures are logged (without the query, which may carry secrets).
void openOutwardAddress(const std::string& url);

}  // namespace tavrel
