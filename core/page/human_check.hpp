#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/page/page_context.hpp"

namespace tavrel {

// The page's side of the human check: whether it is required, the token the widget gave (none
// at the start), and the widget generation that puts a fresh widget on screen when raised.
// Inside the desktop shell no check is shown: a widget on screen reports the desktop marker at
// once, a replaced one again.
class HumanCheck {
 public:
  // `widgetAlwaysShown`: the page keeps a widget on screen whatever its state (the sign-in form),
  // rather than only while it asks for the check (the registration overlay, which the desktop
  // never shows).
  HumanCheck(const PageContext& context, bool widgetAlwaysShown);

  bool required() const { return required_; }
  const std::optional<std::string>& token() const { return token_; }
  std::uint64_t generation() const { return generation_; }

  // The widget's callback, from the view's intent args {generation, token}: a token, or null when
  // it expired or the check failed. False when nothing changed, the callback came from a replaced
  // widget, or no check is required here.
  bool onWidgetCallback(const json& args);
  // Drops the token and raises the generation.
  void reset();

  // {required, generation, siteKey, scriptUrl, verified} for the view's widget.
  json viewState() const;

 private:
  bool required_;
  bool widgetAlwaysShown_;
  std::string desktopMarker_;
  std::string siteKey_;
  std::string scriptUrl_;
  std::optional<std::string> token_;
  std::uint64_t generation_ = 1;
};

}  // namespace tavrel
