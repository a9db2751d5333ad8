#include "core/app/window.hpp"

#include "core/platform/log.hpp"

namespace tavrel {

Window::Window(App& app, ViewChannel& channel, HostKind host)
    : app_(app), channel_(channel), host_(host), publisher_(channel), requests_(channel), viewFetch_(requests_, channel) {
  if (host == HostKind::Desktop) {
    app.attachViewFetch(&viewFetch_);
    services_ = &app.desktop();
  } else {
    ownServices_ = std::make_unique<SessionServices>(app.config(), nullptr, viewFetch_, app.credentials(), app.clock());
    services_ = ownServices_.get();
  }
}

Window::~Window() {
  if (host_ == HostKind::Desktop) app_.attachViewFetch(nullptr);
}

void Window::receive(std::string_view text) {
  auto message = parseJson(text);
  if (!message || !message->is_object()) {
    log::warn("bridge: ignored a message that is not a JSON object");
    return;
  }
  const auto type = stringField(*message, "type").value_or("");
  if (type == "ack") {
    publisher_.ack(stringField(*message, "slice").value_or(""));
  } else if (type == "hello") {
    onHello(*message);
  } else if (type == "route") {
    onRoute(*message);
  } else if (type == "reply") {
    requests_.onReply(*message);
  } else if (type.starts_with("fetch")) {
    viewFetch_.onMessage(*message);
  } else if (type == "visibility") {
    visible_ = message->value("visible", true);
  } else if (type == "focus" || type == "intent") {
    // Pages take their intents as they arrive; none is handled by the window itself yet.
  } else {
    log::warn("bridge: ignored a message of unknown type");
  }
}

void Window::receiveFile(std::uint64_t, std::size_t, std::string) {}

void Window::onHello(const json& message) {
  environment_ = message;
  // A fresh page has nothing drawn and nothing pending.
  requests_.failAll("The view reloaded");
  viewFetch_.failAll("The view reloaded");
  publisher_.resend();
}

void Window::onRoute(const json& message) {
  std::map<std::string, std::string> query;
  if (auto q = message.find("query"); q != message.end() && q->is_object())
    for (const auto& [name, value] : q->items())
      if (value.is_string()) query.emplace(name, value.get<std::string>());
  const auto requested = stringField(message, "path").value_or("/");
  route_ = resolveRoute(requested, std::move(query));
  if (route_.path != requested) navigate(route_.path, true);
  showRoute();
}

void Window::showRoute() {
  publisher_.publish("frame", json{{"page", route_.page}, {"chrome", nullptr}});
  if (publisher_.current("page." + route_.page).is_null())
    publisher_.publish("page." + route_.page, json{{"title", route_.page}});
}

void Window::navigate(const std::string& path, bool replace) {
  channel_.post(toJsonText(json{{"type", "navigate"}, {"route", path}, {"replace", replace}}));
}

void Window::toast(const std::string& title, const std::string& description, const std::string& variant) {
  channel_.post(toJsonText(json{{"type", "toast"},
                                {"toast",
                                 {{"id", std::to_string(nextToastId_++)},
                                  {"title", title},
                                  {"description", description},
                                  {"variant", variant}}}}));
}

}  // namespace tavrel
