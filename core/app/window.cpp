/*
 * Turns the view's JSON messages into changes of route, access, pages and published state. receive
 * sorts each message by its type; a route message resolves the path and goes on to showRoute,
 * which shows an unguarded page at once and otherwise needs the access guard's answer before the
 * frame and the page are built. Pages reach back through this window, their context, for services,
 * slices and requests to the view. File bytes come apart from the reply that names them and are
 * joined to it by request id and index.
 */
#include "core/app/window.hpp"

#include "core/page/attempt.hpp"
#include "core/pages/page_registry.hpp"
#include "core/platform/log.hpp"

namespace tavrel {
Window::Ptr Window::open(App& app, ViewChannel& channel, HostKind host) {
  return Ptr(new Window(app, channel, host));
}

Window::Window(App& app, ViewChannel& channel, HostKind host)
    : app_(app),
      channel_(channel),
      host_(host),
      publisher_(channel_),
      requests_(channel_),
      viewFetch_(requests_, channel_),
      pageConfig_{app.config().portalUrl, app.config().recaptchaSiteKey, app.config().recaptchaScriptUrl,
                  app.config().desktopMarker},
      tasks_(app.io().get_executor()) {
  if (host == HostKind::Desktop) {
    // The desktop window uses the app's shared services and lends the app its fetch, so close()
    // must take that pointer back before the window is destroyed.
    app.attachViewFetch(&viewFetch_);
    services_ = &app.desktop();
  } else {
    // The core carries the tab's service calls too: a browser would send them from the web host's
    // loopback origin, which a real service refuses.
    ownServices_ = std::make_unique<SessionServices>(app.config(), &app.coreHttp(), viewFetch_,
                                                     app.credentials(), app.clock());
    services_ = ownServices_.get();
  }
}

void Window::close() {
  // Shut first, so that nothing the steps below set off, such as the fetchCancel of a cancelled
  // body, can still reach a view whose channel may be gone once this returns.
  channel_.close();
  requests_.failAll("The window was closed");
  viewFetch_.failAll("The window was closed");
  if (host_ == HostKind::Desktop) app_.attachViewFetch(nullptr);
  desktopServices_ = nullptr;
  // The tasks hold the window until the last of them ended.
  std::shared_ptr<Window> self(this, [](Window* window) { delete window; });
  tasks_.close(self);
}

Window::~Window() {
  // The pages, the frame and the guard were given this window as their context, so they go while
  // its other members are still whole, the pages first.
  keptPages_.clear();
  page_.reset();
  frame_.reset();
  guard_.reset();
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
    const auto shown = message->find("visible");
    // A missing or non-boolean field counts as visible.
    const bool visible = shown == message->end() || !shown->is_boolean() || shown->get<bool>();
    // The frame hears only of a change from hidden to visible, so the old visible_ is tested
    // before it is overwritten. The page's windowReturned runs on every visible message.
    if (visible && !visible_ && frame_) frame_->windowVisible();
    visible_ = visible;
    if (visible) windowReturned();
  } else if (type == "intent") {
    onIntent(*message);
  } else if (type == "focus") {
    if (message->value("focused", json()) == true) windowReturned();
  } else {
    log::warn("bridge: ignored a message of unknown type");
  }
}

void Window::receiveFile(std::uint64_t requestId, std::size_t index, std::string bytes) {
  auto waiting = receivedFiles_.find(requestId);
  if (waiting == receivedFiles_.end()) {
    log::warn("bridge: ignored a file no request asked for");
    return;
  }
  waiting->second[index] = std::move(bytes);
}

Task<std::vector<Window::ViewFile>> Window::chooseFiles(bool multiple, std::string accept) {
  json args{{"multiple", multiple}};
  if (!accept.empty()) args["accept"] = accept;
  return receiveFiles("chooseFiles", std::move(args));
}

Task<std::vector<Window::ViewFile>> Window::takeDroppedFiles(std::uint64_t dropId) {
  return receiveFiles("takeDroppedFiles", json{{"dropId", dropId}});
}

Task<std::vector<Window::ViewFile>> Window::receiveFiles(std::string kind, json args) {
  // ask() will take this id, so no other request may be sent between here and its send. The empty
  // entry made next is what lets receiveFile accept the bytes, which come before the reply;
  // without it they would be dropped.
  const auto id = requests_.nextId();
  receivedFiles_[id];
  const auto open = tasks_.ticket();  // the window may close while the user picks
  auto asked = co_await attempt(requests_.ask(std::move(kind), std::move(args)));
  if (!asked) {
    // The failure may come from the window closing, so the map is touched only while the ticket
    // taken before the wait is still current.
    if (open.current()) receivedFiles_.erase(id);
    std::rethrow_exception(asked.failure());
  }
  const auto& picked = *asked;
  auto received = std::move(receivedFiles_[id]);
  receivedFiles_.erase(id);
  std::vector<ViewFile> files;
  if (!picked.is_array()) co_return files;
  for (std::size_t index = 0; index < picked.size(); ++index) {
    const auto& file = picked[index];
    if (!file.is_object()) continue;
    ViewFile taken{stringField(file, "name").value_or(""), stringField(file, "type").value_or("")};
    // Bytes are matched by position in the reply. Of three picked files where the second has
    // 26214400 bytes, above the limit of 20971520, entries 0 and 2 take their bytes and entry 1 is
    // listed with its size and empty bytes. A file within the limit whose bytes are missing is
    // left out with a warning.
    if (auto bytes = received.find(index); bytes != received.end()) {
      taken.bytes = std::move(bytes->second);
      taken.size = taken.bytes.size();
    } else if (const auto size = file.find("size"); size != file.end() && size->is_number_unsigned() &&
                                                    size->get<std::uint64_t>() > kMaxFileBytes) {
      // Too large to hand over: listed so that the page can say so.
      taken.size = size->get<std::size_t>();
    } else {
      log::warn("bridge: a picked file arrived without its bytes");
      continue;
    }
    files.push_back(std::move(taken));
  }
  co_return files;
}

bool Window::humanVerifiedInSession() const {
  const auto verified = environment_.find("humanVerified");
  // Only a JSON true counts; a string or a number does not.
  return verified != environment_.end() && *verified == true;
}

void Window::onHello(const json& message) {
  environment_ = message;
  // The view says hello again when its layout changes; only a new page load (a new page id)
  // has nothing drawn and nothing pending.
  const auto pageId = stringField(message, "pageId").value_or("");
  // Without a page id the two cases cannot be told apart, so each such hello is taken as a new
  // page load.
  const bool newPage = pageId.empty() || pageId != pageId_;
  pageId_ = pageId;
  if (newPage) {
    requests_.failAll("The view reloaded");
    viewFetch_.failAll("The view reloaded");
  }
  if (frame_) {
    frame_->layoutChanged();
    frame_->show(route_);  // numbers in the locale the view gave
  }
  // Comes last, so that it carries what the frame published just above, and clears the in-flight
  // marks whose acks the old page will not send.
  if (newPage) publisher_.resend();
}

Task<bool> Window::confirm(std::string message) {
  if (desktopServices_) co_return co_await desktopServices_->confirm(std::move(message));
  co_return co_await PageContext::confirm(std::move(message));
}

Task<bool> Window::saveTextFile(std::string fileName, std::string text, std::string mediaType) {
  // The native dialog writes the file itself, as UTF-8 bytes; the type names only the download.
  if (desktopServices_)
    co_return co_await desktopServices_->saveTextAsFile(std::move(fileName), std::move(text));
  co_return co_await PageContext::saveTextFile(std::move(fileName), std::move(text), std::move(mediaType));
}

std::string Window::locale() const {
  auto locale = stringField(environment_, "locale");
  return locale && !locale->empty() ? *locale : "en-US";
}

bool Window::narrowWindow() const {
  return stringField(environment_, "sizeClass") == "narrow";
}

void Window::onIntent(const json& message) {
  const auto page = stringField(message, "page").value_or("");
  const auto name = stringField(message, "name").value_or("");
  auto args = message.find("args");
  const auto& arguments = args != message.end() && args->is_object() ? *args : json::object();
  // Tested before the frame's own intents, and only in the Failed state, so a repeated click while
  // the new check runs does not start another. The new guard's answer comes through
  // onAccessDecided.
  if (page == "frame" && name == "retryAccess" && guard_ && guard_->state() == AccessState::Failed) {
    publisher_.publish("frame", json{{"page", nullptr}, {"chrome", nullptr}});
    guard_ = makeGuard();
  } else if (page == "frame" && frame_)
    frame_->onIntent(name, arguments);
  else if (page_ && page == pageName_)
    page_->onIntent(name, arguments);
  else if (auto kept = keptPages_.find(page); kept != keptPages_.end())
    kept->second->onIntent(name, arguments);
}

void Window::onRoute(const json& message) {
  std::map<std::string, std::string> query;
  // Query values that are not strings are dropped.
  if (auto q = message.find("query"); q != message.end() && q->is_object())
    for (const auto& [name, value] : q->items())
      if (value.is_string()) query.emplace(name, value.get<std::string>());
  const auto requested = stringField(message, "path").value_or("/");
  route_ = resolveRoute(requested, std::move(query));
  // When the path resolves to another one, the view's address is corrected by replacing it, not by
  // adding a history entry. The page is shown right away, without waiting for the view.
  if (route_.path != requested) navigate(route_.path, true);
  showRoute();
}

void Window::checkAccessEarly() {
  // Once a route was shown, showRoute alone decides whether a guard is needed.
  if (!guard_ && !routeShown_) guard_ = makeGuard();
}

std::unique_ptr<AccessGuard> Window::makeGuard() {
  return std::make_unique<AccessGuard>(*this, [this](AccessState state) {
    // An answer that comes before the first route is not lost: it stays in the guard's state,
    // where showRoute reads it.
    if (routeShown_) onAccessDecided(state);
  });
}

void Window::showRoute() {
  routeShown_ = true;
  if (!route_.guarded) {
    // The guard, the frame and the pages kept while signed in leave the screen; the page of the
    // route comes on it, once.
    keptPages_.clear();
    // Dropping the guard makes the next guarded route check access anew, for instance after a
    // sign-in on the page shown here.
    guard_.reset();
    frame_.reset();
    showPage();
    publisher_.publish("frame", json{{"page", route_.page}, {"chrome", nullptr}});
    return;
  }
  // Between guarded pages the guard and the frame stay in place.
  if (frame_) {
    frame_->show(route_);
    showPage();
    return;
  }
  // While access is undecided no page model stands and the frame slice names no page, so nothing
  // of the guarded route is shown early.
  page_.reset();
  pageName_.clear();
  publisher_.publish("frame", json{{"page", nullptr}, {"chrome", nullptr}});
  if (!guard_)
    guard_ = makeGuard();
  else if (guard_->state() != AccessState::Loading)
    onAccessDecided(guard_->state());  // the early check answered before the route was known
}

void Window::onAccessDecided(AccessState state) {
  // The redirects only post to the view and leave route_ as it is. The frame is built in the last
  // branch alone, so while access is refused or failed showRoute keeps coming back to the guard.
  if (state == AccessState::Guest)
    navigate(signInPathFor(route_), true);
  else if (state == AccessState::NoOrganisation)
    navigate("/onboarding", true);
  else if (state == AccessState::Failed)
    publisher_.publish(
        "frame", json{{"page", nullptr}, {"chrome", nullptr}, {"accessFailure", guard_->failureView()}});
  else {
    frame_ = std::make_unique<Frame>(*this, route_);
    showPage();
  }
}

void Window::showPage() {
  // Kept pages are hidden, not destroyed, when another route comes on screen; they hold their
  // state until an unguarded route clears them.
  for (auto& [id, kept] : keptPages_)
    if (id != route_.page) kept->hide();
  const auto* entry = findPage(route_.page);
  if (entry && entry->keptWhileSignedIn) {
    // An ordinary page and a kept one are not on screen together: page_ is emptied here, and
    // windowReturned relies on that to find the kept page by the route.
    page_.reset();
    pageName_.clear();
    auto& kept = keptPages_[route_.page];
    if (kept)
      kept->show(route_);
    else
      kept = makePage(route_, *this);
    return;
  }
  // An ordinary page stays in place while its id is unchanged, and is not told of the new route;
  // only kept pages get show().
  if (page_ && pageName_ == route_.page) return;
  // Reset before the new page is made; the assignment alone would destroy the old page only after
  // the new one was built, and both would stand for a moment.
  page_.reset();
  page_ = makePage(route_, *this);
  pageName_ = route_.page;
}

Task<void> Window::beforeSignOut() {
  // The ids are copied because keptPages_ and page_ can change at each co_await below, which would
  // break an iteration over the map itself.
  std::vector<std::string> ids;
  for (const auto& [id, page] : keptPages_) ids.push_back(id);
  if (page_) ids.push_back(pageName_);
  for (const auto& id : ids) {
    // Looked up each time: a page may have left the screen while an earlier one wrote.
    PageModel* page = page_ && pageName_ == id ? page_.get() : nullptr;
    if (auto kept = keptPages_.find(id); kept != keptPages_.end()) page = kept->second.get();
    if (page) co_await page->beforeSignOut();
  }
}

void Window::windowReturned() {
  if (page_) {
    page_->windowReturned();
  } else if (auto kept = keptPages_.find(route_.page); kept != keptPages_.end()) {
    kept->second->windowReturned();
  }
}

void Window::navigate(const std::string& path, bool replace) {
  channel_.post(toJsonText(json{{"type", "navigate"}, {"route", path}, {"replace", replace}}));
}

void Window::toast(ViewToast toast) {
  json shown{{"id", std::to_string(nextToastId_++)},
             {"title", std::move(toast.title)},
             {"description", std::move(toast.description)},
             {"variant", std::move(toast.variant)},
             {"durationMs", toast.shownFor.count()}};
  // A toast without an action label gets no action field, even if a route was given.
  if (!toast.actionLabel.empty())
    shown["action"] = {{"label", std::move(toast.actionLabel)}, {"route", std::move(toast.actionRoute)}};
  channel_.post(toJsonText(json{{"type", "toast"}, {"toast", std::move(shown)}}));
}

}  // namespace tavrel
