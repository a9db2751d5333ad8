/*
 * Connects curl's socket and timer requests to the io_context. curl announces through `onSocket`
 * and `onTimer` what it wants to wait for; the loop waits, then `act` hands the event to curl and
 * `collectFinished` reports the transfers that ended. A watch id and weak references let handlers
 * that run late recognise that their socket or the whole object is gone.
 */
#include "core/services/curl_multi.hpp"

#include <poll.h>

#include <boost/asio/posix/stream_descriptor.hpp>
#include <chrono>
#include <stdexcept>

#include "core/platform/log.hpp"

namespace tavrel {
namespace {

constexpr int kRead = 0;
constexpr int kWrite = 1;

int pollBit(int direction) {
  return direction == kRead ? CURL_POLL_IN : CURL_POLL_OUT;
}

// The static runs curl's global start-up once per process and keeps the result, so after a failure
// later calls throw too.
void initialiseCurl() {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) throw std::runtime_error("Could not start the HTTP service");
}

}  // namespace

// One socket under observation. `wanted` holds the directions curl last asked for, and `waiting`
// marks those with a handler outstanding, so that no direction is waited for twice.
struct CurlMulti::Watch {
  Watch(asio::io_context& io, std::uint64_t id) : descriptor(io), id(id) {}
  ~Watch() { descriptor.release(); }  // the socket is curl's to close

  asio::posix::stream_descriptor descriptor;
  std::uint64_t id;  // tells a socket number reused by curl from the one watched before
  int wanted = 0;
  bool waiting[2] = {false, false};
};

CurlMulti::CurlMulti(asio::io_context& io)
    : io_(io), multi_((initialiseCurl(), curl_multi_init())), timer_(io) {
  if (!multi_) throw std::runtime_error("Could not start the HTTP service");
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &CurlMulti::onSocket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &CurlMulti::onTimer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

CurlMulti::~CurlMulti() {
  // The map is emptied and all handles are detached before the first callback runs. A callback
  // that calls `remove` then finds no entry, and curl is not asked to detach the handle again.
  auto transfers = std::move(transfers_);
  transfers_.clear();
  for (auto& [easy, finished] : transfers) curl_multi_remove_handle(multi_, easy);
  for (auto& [easy, finished] : transfers) finished(CURLE_ABORTED_BY_CALLBACK);
  curl_multi_cleanup(multi_);  // closes the kept connections, telling onSocket
  watches_.clear();
}

// The entry is stored first and withdrawn when curl refuses the handle, so `finished` does not run
// for a transfer that never started.
bool CurlMulti::add(CURL* easy, Finished finished) {
  transfers_[easy] = std::move(finished);
  if (curl_multi_add_handle(multi_, easy) == CURLM_OK) return true;
  transfers_.erase(easy);
  return false;
}

void CurlMulti::remove(CURL* easy) {
  if (transfers_.erase(easy)) curl_multi_remove_handle(multi_, easy);
}

int CurlMulti::onSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
  auto* multi = static_cast<CurlMulti*>(self);
  if (what == CURL_POLL_REMOVE)
    multi->watches_.erase(socket);
  else
    multi->watch(socket, what);
  return 0;
}

int CurlMulti::onTimer(CURLM*, long timeoutMs, void* self) {
  static_cast<CurlMulti*>(self)->setTimeout(timeoutMs);
  return 0;
}

// Creates the watch on first sight of a socket and otherwise only updates its directions.
// CURL_POLL_INOUT contains both bits, so it arms reading and writing.
void CurlMulti::watch(curl_socket_t socket, int what) {
  auto& entry = watches_[socket];
  if (!entry) {
    entry = std::make_unique<Watch>(io_, ++lastWatchId_);
    boost::system::error_code error;
    entry->descriptor.assign(socket, error);
    if (error) log::warn("HTTP service cannot watch a connection: " + error.message());
  }
  entry->wanted = what;
  for (int direction : {kRead, kWrite})
    if (what & pollBit(direction)) arm(socket, *entry, direction);
}

void CurlMulti::arm(curl_socket_t socket, Watch& watch, int direction) {
  if (watch.waiting[direction]) return;
  watch.waiting[direction] = true;
  auto ready = [weak = weak_from_this(), socket, id = watch.id, direction](boost::system::error_code error) {
    if (error == asio::error::operation_aborted) return;
    if (auto self = weak.lock()) self->onReady(socket, id, direction, !error);
  };
  // curl expects level-triggered readiness: a socket still ready after curl's last look (it
  // need not read everything at once) is acted on again instead of waiting for a new edge.
  pollfd now{socket, static_cast<short>(direction == kRead ? POLLIN : POLLOUT), 0};
  // The zero timeout makes this a mere look at the present state. A ready socket is posted rather
  // than handled here, because `arm` may be running inside curl's own callback, where curl must
  // not be entered again.
  if (::poll(&now, 1, 0) > 0)
    asio::post(io_, [ready] { ready({}); });
  else
    watch.descriptor.async_wait(direction == kRead ? asio::posix::stream_descriptor::wait_read
                                                   : asio::posix::stream_descriptor::wait_write,
                                ready);
}

void CurlMulti::onReady(curl_socket_t socket, std::uint64_t watchId, int direction, bool ok) {
  auto found = watches_.find(socket);
  // A posted handler can outlive its watch, and curl may already have a new connection under the
  // same number. The id then differs and the event is dropped.
  if (found == watches_.end() || found->second->id != watchId) return;
  // Cleared before `act`, so that curl can ask for this direction again while it handles the
  // event.
  found->second->waiting[direction] = false;
  act(socket, ok ? (direction == kRead ? CURL_CSELECT_IN : CURL_CSELECT_OUT) : CURL_CSELECT_ERR);
  if (!ok) return;  // curl has been told; waiting again on a broken descriptor would spin
  // `act` can make curl drop the socket and erase the watch, which leaves the old iterator
  // invalid, so the entry is looked up afresh.
  found = watches_.find(socket);
  if (found != watches_.end() && found->second->id == watchId && (found->second->wanted & pollBit(direction)))
    arm(socket, *found->second, direction);
}

void CurlMulti::setTimeout(long timeoutMs) {
  // A negative value is curl's request to delete its timer. Zero still goes through the timer, so
  // curl is entered from the loop and not from its callback.
  if (timeoutMs < 0) {
    timer_.cancel();
    return;
  }
  // Setting a new expiry cancels the earlier wait, whose handler sees the error and returns: one
  // timeout is pending at a time.
  timer_.expires_after(std::chrono::milliseconds(timeoutMs));
  timer_.async_wait([weak = weak_from_this()](boost::system::error_code error) {
    if (error) return;
    if (auto self = weak.lock()) self->act(CURL_SOCKET_TIMEOUT, 0);
  });
}

void CurlMulti::act(curl_socket_t socket, int events) {
  int running = 0;
  curl_multi_socket_action(multi_, socket, events, &running);
  collectFinished();
}

// Must follow each entry into curl, as that is when transfers can end.
void CurlMulti::collectFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    // Copied now because the message is no longer valid once the handle has been removed.
    const CURLcode result = message->data.result;
    auto found = transfers_.find(easy);
    if (found == transfers_.end()) continue;
    auto finished = std::move(found->second);
    // The entry and the handle are both gone before `finished` runs, which lets the callback add
    // the same handle again, as a redirect does.
    transfers_.erase(found);
    curl_multi_remove_handle(multi_, easy);
    finished(result);
  }
}

}  // namespace tavrel
