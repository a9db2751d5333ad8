/*
 * Keeps the token of the human check and takes widget callbacks only for the current generation,
 * which every reset raises so that late answers lapse.
 */
#include "core/page/human_check.hpp"

namespace tavrel {

HumanCheck::HumanCheck(const PageContext& context, bool widgetAlwaysShown)
    : required_(context.humanCheckRequired()),
      widgetAlwaysShown_(widgetAlwaysShown),
      desktopMarker_(context.pageConfig().desktopMarker),
      siteKey_(context.pageConfig().recaptchaSiteKey),
      scriptUrl_(context.pageConfig().recaptchaScriptUrl) {
  if (!required_ && widgetAlwaysShown_) token_ = desktopMarker_;
}

bool HumanCheck::onWidgetCallback(const json& args) {
  if (!required_) return false;
  // The type test precedes get, which would convert a negative or fractional number; once reset()
  // moves 1 to 2, a callback carrying 1 is dropped.
  const auto generation = args.find("generation");
  if (generation == args.end() || !generation->is_number_unsigned() ||
      generation->get<std::uint64_t>() != generation_)
    return false;
  std::optional<std::string> token;
  // A missing or empty token leaves this unset, which clears a token held before.
  if (auto text = stringField(args, "token"); text && !text->empty()) token = std::move(text);
  if (token == token_) return false;
  token_ = std::move(token);
  return true;
}

void HumanCheck::reset() {
  token_.reset();
  ++generation_;
  if (!required_ && widgetAlwaysShown_) token_ = desktopMarker_;
}

json HumanCheck::viewState() const {
  return {{"required", required_},
          {"generation", generation_},
          {"siteKey", siteKey_},
          {"scriptUrl", scriptUrl_},
          {"verified", token_.has_value()}};
}

}  // namespace tavrel
