/*
 * Plays the view's end of the bridge in process, to check what the core sends and how it takes the
 * answers. The StatePublisher tests drive a publisher directly and read what reached a
 * RecordingChannel. The others open a Window on an App that cannot connect by itself, so its
 * fetches arrive in the same channel and the test answers them by id with JSON messages.
 * Coroutines advance only when the test runs `io`, so a step is usually a message, a turn of the
 * loop and a look at the channel. Time limits are tested by moving a ManualClock.
 */
#include <gtest/gtest.h>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "core/app/window.hpp"
#include "core/chat/agent_stream.hpp"
#include "core/platform/base64.hpp"
#include "tests/support/run_loop.hpp"

namespace tavrel {
namespace {

// The view's end of the bridge: keeps what the core sent.
struct RecordingChannel final : ViewChannel {
  // Parsing here means that a message that is not valid JSON fails the test by an exception.
  void post(std::string message) override { sent.push_back(json::parse(message)); }
  std::vector<json> sent;
  // Leaves the list empty, so each call returns only what came since the one before.
  std::vector<json> take() { return std::exchange(sent, {}); }
};

TEST(StatePublisher, SendsOnlyChangesAndAtMostOnePerSliceUntilAcked) {
  RecordingChannel view;
  StatePublisher publisher(view);
  publisher.publish("chat.live", "a");
  publisher.publish("chat.live", "ab");   // in flight: held back
  publisher.publish("chat.live", "abc");  // replaces the held value
  publisher.publish("frame", 1);          // other slices are not held back
  auto sent = view.take();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["value"], "a");
  EXPECT_EQ(sent[1]["slice"], "frame");

  // The ack frees the slice and sends the held value at once. Of the two values held back only the
  // later one goes out, so the view never sees "ab".
  publisher.ack("chat.live");
  sent = view.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["value"], "abc");
  // With nothing in flight any more, the silence after the next publish comes from the equal value
  // and not from a missing ack.
  publisher.ack("chat.live");
  publisher.publish("chat.live", "abc");  // unchanged: nothing to send
  EXPECT_TRUE(view.take().empty());

  // Both slices are sent, although the value of "frame" was never acked: a resend does not wait
  // for acks.
  publisher.resend();  // a reloaded view gets everything again
  EXPECT_EQ(view.take().size(), 2u);

  // A retired slice is cleared at once, even behind a value in flight, and is gone for good.
  publisher.retire("frame");
  sent = view.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (json{{"type", "state"}, {"slice", "frame"}, {"value", nullptr}}));
  // A late ack and a second retire must both stay silent, or a view would hear again of a slice it
  // has already cleared.
  publisher.ack("frame");
  publisher.retire("frame");
  EXPECT_TRUE(view.take().empty());
  EXPECT_TRUE(publisher.current("frame").is_null());
  // Only "chat.live" is left to send.
  publisher.resend();
  EXPECT_EQ(view.take().size(), 1u);
}

TEST(StatePublisher, ASharedValueIsSentWhenReplacedAndKeptForAReloadedView) {
  RecordingChannel view;
  StatePublisher publisher(view);
  auto messages = std::make_shared<const json>(json{{"messages", json::array({"Hi"})}});
  publisher.publishShared("chat.messages", messages);
  // Acked before the same pointer is published again, so a second message would not be held back
  // and would show up in the count below.
  publisher.ack("chat.messages");
  publisher.publishShared("chat.messages", messages);  // the same value: nothing to send
  auto sent = view.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["value"], *messages);

  // A new object with longer content goes out at once, because the slice was acked and has nothing
  // in flight.
  auto longer = std::make_shared<const json>(json{{"messages", json::array({"Hi", "Hello"})}});
  publisher.publishShared("chat.messages", longer);
  sent = view.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["value"], *longer);
  EXPECT_EQ(publisher.current("chat.messages"), *longer);

  // A plain value in its place is compared by content again.
  publisher.ack("chat.messages");
  // The content equals that of the shared value it replaces, so nothing is sent. The resend that
  // follows shows that the slice still holds that content.
  publisher.publish("chat.messages", *longer);
  EXPECT_TRUE(view.take().empty());
  publisher.resend();
  sent = view.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["value"], *longer);
}

// The first value, 0, goes out at once. The first ack comes after change 96 and releases 96, the
// newest value held; the next releases 193, and so on. Values in between are replaced before they
// are sent, so the number of messages follows the acks and not the changes.
TEST(StatePublisher, ABurstReachesTheViewAsOneMessagePerAckEndingOnTheLastValue) {
  RecordingChannel view;
  StatePublisher publisher(view);
  constexpr int kChanges = 10000;
  constexpr int kChangesPerFrame = 97;  // the view acks once per frame drawn
  std::vector<json> seen;
  for (int i = 0; i < kChanges; ++i) {
    publisher.publish("chat.live", i);
    if (i % kChangesPerFrame == kChangesPerFrame - 1) {
      EXPECT_LE(view.sent.size(), 1u) << "change " << i;
      for (auto& m : view.take()) seen.push_back(std::move(m));
      publisher.ack("chat.live");
    }
  }
  // The 103rd ack came at change 9990 and sent that value, while 9991 to 9999 were held back. The
  // first round here takes 9990 and its ack releases 9999, the second takes 9999, and the third
  // finds nothing.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_LE(view.sent.size(), 1u);
    for (auto& m : view.take()) seen.push_back(std::move(m));
    publisher.ack("chat.live");
  }
  ASSERT_FALSE(seen.empty());
  // 10000 / 97 is 103 in whole numbers, so 105 messages are expected.
  EXPECT_EQ(seen.size(), kChanges / kChangesPerFrame + 2);  // the first, one per ack, the tail
  // Strictly rising values show that nothing was sent twice or out of order.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1]["value"], seen[i]["value"]);
  EXPECT_EQ(seen.back()["value"], kChanges - 1);
}

struct WindowFixture : ::testing::Test {
  WindowFixture()
      : app(io, config(), credentials, clock, {}, &unreachable),
        window(Window::open(app, view, HostKind::WebHost)) {}
  // A closed window goes once its cancelled tasks have ended.
  ~WindowFixture() override {
    window.reset();
    // The loop has to turn here, while app, view and clock still exist: members are destroyed only
    // after this body has ended.
    test::runReady(io);
  }
  static Config config() {
    Config c;
    c.apiUrl = "https://api.tavrel.test/api";
    c.appwriteEndpoint = "https://aw.tavrel.test/v1";
    c.portalUrl = "https://app.tavrel.test";
    return c;
  }
  // Takes the same path as a real view's message, as text that the window has to parse.
  void fromView(const json& message) { window->receive(message.dump()); }
  // The browser's side of a fetch: its head, its body in pieces, and its end.
  void answerHead(const json& id, const std::string& contentType = "application/json") {
    fromView({{"type", "fetchHead"},
              {"id", id},
              {"status", 200},
              {"headers", json::array({json::array({"Content-Type", contentType})})}});
  }
  // Each piece is base64-encoded on its own, so a text can be split at any byte.
  void answerPiece(const json& id, const std::string& text) {
    fromView({{"type", "fetchChunk"}, {"id", id}, {"base64", base64Encode(text)}});
  }
  void answerEnd(const json& id) { fromView({{"type", "fetchEnd"}, {"id", id}}); }
  // Runs what is ready and answers the account, membership and token fetches of a signed-in
  // user at once, until none is left; returns what else the view was sent since.
  std::vector<json> browse() {
    std::vector<json> rest;
    // An answer can let the core send its next fetch, so the loop goes round again after every
    // pass that answered something and ends with one that did not.
    for (bool answered = true; answered;) {
      answered = false;
      test::runReady(io);
      for (auto& message : view.take()) {
        // Messages other than fetches get an empty address, which matches none of the cases below
        // and so lands in the rest.
        const auto url = message["type"] == "request" && message["kind"] == "fetch"
                             ? message["args"]["url"].get<std::string>()
                             : std::string();
        json body;
        // Matching the end of the address keeps "/v1/account/jwts" out of this case. The
        // membership address is searched instead, so it may carry a query.
        if (url.ends_with("/v1/account"))
          body = {{"$id", "u1"}, {"email", "demo@tavrel.test"}};
        else if (url.find("/user_organisations/documents") != std::string::npos)
          body = {{"total", 1}, {"documents", {{{"user_id", "u1"}, {"organisation_id", "o1"}}}}};
        else if (url.ends_with("/v1/account/jwts"))
          body = {{"jwt", "t0k3n"}};
        // A body that is still null marks a message with no prepared answer. It is handed back
        // unanswered, so a fetch among them keeps waiting.
        if (body.is_null()) {
          rest.push_back(std::move(message));
          continue;
        }
        answerHead(message["id"]);
        answerPiece(message["id"], body.dump());
        answerEnd(message["id"]);
        answered = true;
      }
    }
    return rest;
  }

  // Members are built in this order and destroyed in reverse. The app takes references to the
  // loop, clock and stores above it, and the window uses both app and view, so it has to come
  // last.
  asio::io_context io;
  ManualClock clock;
  MemoryCredentialStore credentials;
  UnreachableTransport unreachable;  // the core cannot connect here: every call comes to the view
  App app;
  RecordingChannel view;
  Window::Ptr window;
};

TEST_F(WindowFixture, RoutesResolveAndUnknownOnesAreReplaced) {
  struct Case {
    const char* path;
    const char* shown;
    const char* page;
  };
  for (auto [path, shown, page] : std::initializer_list<Case>{
           {"/auth", "/auth", "signIn"},
           {"/c/abc", "/c/abc", "chat"},
           {"/feed/", "/feed", "insights"},
           {"/nowhere", "/", "chat"},
           {"/c/a/b", "/", "chat"},
       }) {
    // Drops what earlier cases sent, or their "navigate" messages would count for this one.
    view.take();
    fromView({{"type", "route"}, {"path", path}, {"query", json::object()}});
    EXPECT_EQ(window->route().path, shown) << path;
    EXPECT_EQ(window->route().page, page) << path;
    bool navigated = false;
    for (const auto& m : view.sent) navigated |= m["type"] == "navigate";
    // The view is told to navigate exactly when its address has to change: "/feed/" becomes
    // "/feed" and needs it, while "/auth" stays as it is and must not cause it.
    EXPECT_EQ(navigated, std::string_view(path) != shown) << path;
  }
}

TEST_F(WindowFixture, MalformedMessagesAreIgnored) {
  // The texts fail at different depths: no JSON at all, JSON that is no object, a type that is no
  // string, an id that is no number, and a chunk for an id nobody asked for.
  for (const char* text : {"", "not json", "[1,2]", "{\"type\":42}", "{\"type\":\"reply\",\"id\":\"x\"}",
                           "{\"type\":\"fetchChunk\",\"id\":99,\"base64\":\"@@\"}"})
    EXPECT_NO_THROW(window->receive(text)) << text;
}

TEST_F(WindowFixture, RequestsAwaitTheViewsReply) {
  std::optional<json> answer;
  std::string failure;
  // The question is sent only once the loop runs. The handler keeps either the value or the
  // failure, so the test can tell which way the coroutine ended.
  asio::co_spawn(io, window->requests().ask("confirm", {{"message", "Delete?"}}),
                 [&](std::exception_ptr e, json v) {
                   if (e) {
                     try {
                       std::rethrow_exception(e);
                     } catch (const ViewRequestError& error) {
                       failure = error.what();
                     }
                   } else {
                     answer = v;
                   }
                 });
  test::runReady(io);
  auto sent = view.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["kind"], "confirm");
  // The reply carries the id of the request, which is how it finds the coroutine that waits.
  fromView({{"type", "reply"}, {"id", sent[0]["id"]}, {"value", true}});
  ASSERT_TRUE(test::runUntil(io, [&] { return answer.has_value(); }));
  EXPECT_EQ(*answer, true);

  answer.reset();
  asio::co_spawn(io, window->requests().ask("clipboard", {{"text", "x"}}), [&](std::exception_ptr e, json) {
    try {
      if (e) std::rethrow_exception(e);
    } catch (const ViewRequestError& error) {
      // Only ViewRequestError is caught. Another kind of exception would leave the handler and
      // come out of the loop, failing the test.
      failure = error.what();
    }
  });
  test::runReady(io);
  // An "error" in place of a "value" makes the waiting coroutine throw, with that text as its
  // message.
  fromView({{"type", "reply"}, {"id", view.take()[0]["id"]}, {"error", "Clipboard refused"}});
  ASSERT_TRUE(test::runUntil(io, [&] { return !failure.empty(); }));
  EXPECT_EQ(failure, "Clipboard refused");
}

TEST_F(WindowFixture, TheViewsFetchStreamsTheBodyAndCanBeCancelled) {
  HttpResponse response;
  std::string body;
  bool done = false;
  // The coroutine reaches these variables through the lambda's captures, so the lambda itself has
  // to outlive it and cannot be a temporary.
  auto fetch = [&]() -> Task<void> {
    HttpRequest request{.method = "POST",
                        .url = "https://elsewhere.test/x",
                        .body = requestBody("{}"),
                        .credentials = "include"};
    response = co_await window->services().fetch.fetch(std::move(request));
    while (auto chunk = co_await response.body->read()) body += *chunk;
    done = true;
  };
  asio::co_spawn(io, fetch(), asio::detached);
  test::runReady(io);
  auto request = view.take().at(0);
  EXPECT_EQ(request["kind"], "fetch");
  EXPECT_EQ(request["args"]["credentials"], "include");
  EXPECT_EQ(request["args"]["body"], "{}");
  const auto id = request["id"];
  fromView({{"type", "fetchHead"},
            {"id", id},
            {"status", 200},
            {"statusText", "OK"},
            {"url", "https://elsewhere.test/x"},
            {"headers", json::array({json::array({"content-type", "text/event-stream"})})}});
  // The body comes in two pieces with separate encodings. They are decoded one by one and joined
  // by the reading loop above.
  fromView({{"type", "fetchChunk"}, {"id", id}, {"base64", "ZGF0YTog"}});
  fromView({{"type", "fetchChunk"}, {"id", id}, {"base64", "MQ=="}});
  fromView({{"type", "fetchEnd"}, {"id", id}});
  ASSERT_TRUE(test::runUntil(io, [&] { return done; }));
  // The head named it "content-type", so this also checks that the lookup ignores case.
  EXPECT_EQ(response.header("Content-Type"), "text/event-stream");
  EXPECT_EQ(body, "data: 1");

  // Cancelling the awaiting coroutine tells the view to abort.
  asio::cancellation_signal signal;
  std::string failure;
  // The slot bound to the completion handler is how co_spawn passes a cancellation on to the
  // coroutine.
  asio::co_spawn(io, window->services().fetch.fetch(HttpRequest{.url = "https://elsewhere.test/slow"}),
                 asio::bind_cancellation_slot(signal.slot(), [&](std::exception_ptr e, HttpResponse) {
                   try {
                     if (e) std::rethrow_exception(e);
                   } catch (const HttpError& error) {
                     failure = error.what();
                   }
                 }));
  test::runReady(io);
  // The fetch must have reached the view before it is cancelled, as its id is needed to check
  // which one is aborted.
  const auto slowId = view.take().at(0)["id"];
  signal.emit(asio::cancellation_type::terminal);
  ASSERT_TRUE(test::runUntil(io, [&] { return !failure.empty(); }));
  EXPECT_EQ(failure, "Request cancelled");
  auto sent = view.take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (json{{"type", "fetchCancel"}, {"id", slowId}}));
}

TEST_F(WindowFixture, OnlyANewPageLoadDropsWhatWaitsOnTheView) {
  int failed = 0;
  auto count = [&](std::exception_ptr e, json) { failed += e ? 1 : 0; };
  // The first hello sets the page id that later ones are compared with.
  fromView({{"type", "hello"}, {"pageId", "a"}, {"sizeClass", "wide"}});
  asio::co_spawn(io, window->requests().ask("confirm", {{"message", "Leave?"}}), count);
  test::runReady(io);
  fromView({{"type", "hello"}, {"pageId", "a"}, {"sizeClass", "narrow"}});  // a resize
  test::runReady(io);
  // The same page id with another size class leaves the question open. Only the id "b" below makes
  // it fail.
  EXPECT_EQ(failed, 0);
  fromView({{"type", "hello"}, {"pageId", "b"}, {"sizeClass", "narrow"}});  // a reload
  ASSERT_TRUE(test::runUntil(io, [&] { return failed == 1; }));
}

TEST_F(WindowFixture, PickedFilesComeWithTheBytesHandedOver) {
  std::vector<Window::ViewFile> files;
  bool done = false;
  asio::co_spawn(io, window->chooseFiles(true),
                 [&](std::exception_ptr e, std::vector<Window::ViewFile> picked) {
                   EXPECT_FALSE(e);
                   files = std::move(picked);
                   done = true;
                 });
  test::runReady(io);
  auto request = view.take().at(0);
  EXPECT_EQ(request["kind"], "chooseFiles");
  const auto id = request["id"].get<std::uint64_t>();
  // Bytes are filed under the request id and the file's index. This id belongs to no open request.
  window->receiveFile(id + 7, 0, "stray");  // nobody asked: dropped
  // Index 1 arrives before index 0 on purpose: the index and not the order of arrival decides
  // which name the bytes belong to.
  window->receiveFile(id, 1, "b,2\n");
  window->receiveFile(id, 0, "a,1\n");
  fromView({{"type", "reply"},
            {"id", id},
            {"value", json::array({{{"name", "a.csv"}, {"type", "text/csv"}, {"size", 4}},
                                   {{"name", "b.csv"}, {"type", ""}, {"size", 4}},
                                   {{"name", "lost.csv"}, {"type", ""}, {"size", 1}}})}});
  // The reply names three files, but no bytes came for index 2, so "lost.csv" is left out instead
  // of appearing as an empty file.
  ASSERT_TRUE(test::runUntil(io, [&] { return done; }));
  ASSERT_EQ(files.size(), 2u);  // the third never arrived
  EXPECT_EQ(files[0].name, "a.csv");
  EXPECT_EQ(files[0].bytes, "a,1\n");
  EXPECT_EQ(files[1].bytes, "b,2\n");
}

TEST_F(WindowFixture, ClosingAWindowFailsWhatWaitsOnItsView) {
  // A second window on the same app and view, so the fixture's own window stays open.
  auto closing = Window::open(app, view, HostKind::WebHost);
  int failed = 0;
  // The three calls end with different result types, and the trailing pack lets one handler take
  // them all.
  auto count = [&](std::exception_ptr e, auto&&...) { failed += e ? 1 : 0; };
  asio::co_spawn(io, closing->requests().ask("confirm", {{"message", "Leave?"}}), count);
  asio::co_spawn(io, closing->services().fetch.fetch(HttpRequest{.url = "https://elsewhere.test/x"}), count);
  asio::co_spawn(io, closing->chooseFiles(false), count);
  // Lets all three calls reach the point where they wait on the view. The close must then fail
  // each of them, which makes the count 3.
  test::runReady(io);
  closing.reset();
  ASSERT_TRUE(test::runUntil(io, [&] { return failed == 3; }));
}

// A signed-in tab that goes away (closed, reloaded, or its frame removed) while its pages wait
// for the service: the browser answered the account check and the tokens, and keeps every other
// fetch waiting.
TEST_F(WindowFixture, ATabThatGoesAwayMidRequestLeavesNothingRunning) {
  struct Case {
    const char* name;
    const char* path;
    bool reloadFirst;  // a new page load fails what waits before the tab goes
  };
  for (auto [name, path, reloadFirst] : std::initializer_list<Case>{
           {"while the guard checks", "/auth-pending", false},
           {"on the chat, its frame and meter waiting", "/", false},
           {"on another guarded page", "/data", false},
           {"after a new page load", "/", true},
       }) {
    window = Window::open(app, view, HostKind::WebHost);
    fromView({{"type", "hello"}, {"pageId", "p1"}, {"locale", "en-US"}, {"sizeClass", "wide"}});
    fromView({{"type", "route"}, {"path", std::string(path) == "/auth-pending" ? "/" : path}});
    // This path is only a marker for the case. The view is sent to "/" and the first fetches stay
    // unanswered, whereas the other cases are signed in by browse().
    if (std::string(path) == "/auth-pending") {
      test::runReady(io);  // the account check waits on the browser, unanswered
    } else {
      EXPECT_FALSE(browse().empty()) << name;
    }
    if (reloadFirst) {
      // A different page id counts as a new page load, so the tab then closes with its earlier
      // requests already dropped.
      fromView({{"type", "hello"}, {"pageId", "p2"}, {"locale", "en-US"}, {"sizeClass", "wide"}});
      test::runReady(io);
    }
    // Clears what was sent while the tab was open, so the check below sees only messages caused by
    // the close. Even a fetchCancel would fail it.
    view.take();
    window.reset();
    test::runReady(io);
    EXPECT_TRUE(view.take().empty()) << name;  // nothing reaches the tab once it is gone
    // A coroutine still waiting on the clock would be counted here, and would outlive the window
    // it belongs to.
    EXPECT_EQ(clock.sleepers(), 0u) << name;   // the usage meter's wait ended with it
  }
}

// The fetch the view was asked for whose address ends in `path`, or null.
json fetchOf(const std::vector<json>& sent, std::string_view path) {
  for (const auto& message : sent)
    if (message["type"] == "request" && message["kind"] == "fetch" &&
        message["args"]["url"].get<std::string>().ends_with(path))
      return message;
  // A null lets the caller stop with ASSERT_TRUE(is_object()) before it uses the id.
  return json();
}

bool cancelled(const std::vector<json>& sent, const json& fetch) {
  return std::any_of(sent.begin(), sent.end(), [&](const json& message) {
    // The whole message is compared, so a cancel of another fetch does not count.
    return message == json{{"type", "fetchCancel"}, {"id", fetch["id"]}};
  });
}

// No call waits for ever: an ordinary call has a minute (more for a large body) for all of it,
// and what runs out of time is cancelled in the view and reads as a timeout.
TEST_F(WindowFixture, AnApiCallThatRunsOutOfTimeIsAbortedAndSaysSo) {
  struct Case {
    const char* name;
    std::size_t bodyBytes;    // of a POST; 0: a GET
    bool headArrives;         // at 30 s, then the body stays silent
    std::int64_t notYetMs;    // still waiting here
    std::int64_t timedOutMs;  // timed out here
  };
  // Each case is looked at 1 ms before its limit and again at the limit. The upload gets 100 s
  // more than the minute, which for 3,276,800 bytes is one second per 32,768 bytes.
  for (const auto& c : std::initializer_list<Case>{
           {"no answer", 0, false, 59'999, 60'000},
           {"a head, then silence", 0, true, 59'999, 60'000},
           {"an upload of 3.2 MB", 3'276'800, false, 159'999, 160'000},
       }) {
    std::optional<ApiError> failure;
    bool done = false;
    auto call = [&]() -> Task<void> {
      try {
        if (c.bodyBytes > 0) {
          // The wrapping {"data":""} is 11 characters long, so the body comes to exactly bodyBytes
          // once written as compact JSON.
          json upload{{"data", std::string(c.bodyBytes - 11, 'x')}};
          co_await window->services().api.apiPost("/knowledge", std::move(upload));
        } else {
          co_await window->services().api.apiGet("/ai/usage");
        }
      } catch (const ApiError& e) {
        failure = e;
      }
      done = true;
    };
    // The clock runs on from case to case, so limits are counted from here and not from zero.
    const auto start = clock.steadyMs();
    asio::co_spawn(io, call(), asio::detached);
    // Answers the sign-in fetches without moving the clock, so the call's own fetch goes out with
    // its full time left.
    auto sent = browse();
    const auto fetch = fetchOf(sent, c.bodyBytes > 0 ? "/knowledge" : "/ai/usage");
    ASSERT_TRUE(fetch.is_object()) << c.name;
    if (c.headArrives) {
      clock.advance(std::chrono::milliseconds(30'000));
      answerHead(fetch["id"]);
      // The JSON is cut off in the middle, and no end follows. The head and this piece, 30 s in,
      // must not start the limit afresh.
      answerPiece(fetch["id"], "{\"tokens");
    }
    // Moves to a point counted from start, whatever was spent before: 59,999 ms in the first case,
    // but 29,999 ms where the head took 30,000. The next step then adds the last millisecond.
    clock.advance(std::chrono::milliseconds(start + c.notYetMs - clock.steadyMs()));
    sent = browse();
    EXPECT_FALSE(done) << c.name;
    clock.advance(std::chrono::milliseconds(start + c.timedOutMs - clock.steadyMs()));
    sent = browse();
    ASSERT_TRUE(done) << c.name;
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(failure->message, "The Tavrel API did not answer in time. Try again.") << c.name;
    // The status is 0 even where a head with 200 had arrived, so callers tell a timeout by its
    // code.
    EXPECT_EQ(failure->status, 0) << c.name;
    EXPECT_EQ(failure->code, "TIMEOUT") << c.name;
    EXPECT_TRUE(cancelled(sent, fetch)) << c.name;  // the view stops the transfer
  }
}

// The agent's stream may run long while it keeps talking, but not fall silent for two minutes.
TEST_F(WindowFixture, TheAgentStreamRunsLongButNotSilentLong) {
  struct Case {
    const char* name;
    int pieces;        // one every 100 s after the head
    bool thenSilence;  // else the stream ends
  };
  // Fifteen pieces 100 s apart make 1,500 s, or 25 minutes, yet each gap stays below the 120 s of
  // silence allowed.
  for (const auto& c : std::initializer_list<Case>{
           {"talks for 25 minutes, then ends", 15, false},
           {"one piece, then two minutes of silence", 1, true},
       }) {
    std::string answer, errorText, errorCode;
    bool completed = false;
    // The callbacks write to the locals of this round, so the stream has to end before the round
    // does, by completion or by timeout.
    StreamCallbacks callbacks{.onToken = [&](std::string_view text) { answer += text; },
                              .onComplete = [&](const AgentCompletion&) { completed = true; },
                              .onError =
                                  [&](std::string_view message, std::string_view code) {
                                    errorText = message;
                                    errorCode = code;
                                  }};
    AgentRequest request{.message = "How are sales?"};
    asio::co_spawn(io,
                   streamAgentMessage(window->services().api, window->services().identity, std::move(request),
                                      std::move(callbacks)),
                   asio::detached);
    auto sent = browse();
    const auto fetch = fetchOf(sent, "/ai/chat");
    ASSERT_TRUE(fetch.is_object()) << c.name;
    answerHead(fetch["id"], "text/event-stream");
    for (int i = 0; i < c.pieces; ++i) {
      clock.advance(std::chrono::milliseconds(100'000));
      answerPiece(fetch["id"], "data: {\"type\":\"token\",\"content\":\"a\"}\n");
      // Each piece must be handled before the clock moves again. Otherwise two steps would add up
      // to 200 s of silence and end the stream.
      browse();
    }
    if (c.thenSilence) {
      // Silence is counted from the last piece and not from the start: 119,999 ms later the stream
      // still waits, and one more millisecond makes the full two minutes.
      clock.advance(std::chrono::milliseconds(119'999));
      sent = browse();
      EXPECT_TRUE(errorCode.empty()) << c.name;
      clock.advance(std::chrono::milliseconds(1));
      sent = browse();
      EXPECT_EQ(errorText, "The agent stopped responding. Try again.") << c.name;
      EXPECT_EQ(errorCode, "TIMEOUT") << c.name;
      EXPECT_TRUE(cancelled(sent, fetch)) << c.name;
    } else {
      // The end of the body alone completes the stream, as no piece here announces an end.
      answerEnd(fetch["id"]);
      browse();
      EXPECT_TRUE(completed) << c.name;
      EXPECT_TRUE(errorCode.empty()) << errorText;
    }
    // Every piece adds one "a", so 15 or 1 are expected. In the silent case this shows that text
    // received before the timeout is kept.
    EXPECT_EQ(answer, std::string(static_cast<std::size_t>(c.pieces), 'a')) << c.name;
  }
}

}  // namespace
}  // namespace tavrel
