#pragma once
#include <curl/curl.h>

#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "core/platform/asio.hpp"

namespace tavrel {

// libcurl's multi interface driven by the io_context, on its thread: curl's sockets are watched
// through stream descriptors that never own them (curl opens and closes its sockets), its
// timeout runs on a steady timer, and curl is entered only from handlers of the loop, never
// from inside one of its own callbacks. Connections are kept and reused across transfers.
// Always held by a std::shared_ptr (handlers of the loop keep only a weak reference).
class CurlMulti : public std::enable_shared_from_this<CurlMulti> {
 public:
  // Runs once when a transfer ends, after its handle left the multi.
  using Finished = std::function<void(CURLcode)>;

  explicit CurlMulti(asio::io_context& io);
  // Ends every transfer still running with CURLE_ABORTED_BY_CALLBACK.
  ~CurlMulti();
  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;

  // Starts `easy`; false when curl does not take it.
  bool add(CURL* easy, Finished finished);
  // Stops `easy` without running its Finished.
  void remove(CURL* easy);

 private:
  struct Watch;
  static int onSocket(CURL* easy, curl_socket_t socket, int what, void* self, void* socketData);
  static int onTimer(CURLM* multi, long timeoutMs, void* self);
  void watch(curl_socket_t socket, int what);
  void arm(curl_socket_t socket, Watch& watch, int direction);
  void onReady(curl_socket_t socket, std::uint64_t watchId, int direction, bool ok);
  void setTimeout(long timeoutMs);
  void act(curl_socket_t socket, int events);
  void collectFinished();

  asio::io_context& io_;
  CURLM* multi_;
  asio::steady_timer timer_;
  std::map<curl_socket_t, std::unique_ptr<Watch>> watches_;
  std::uint64_t lastWatchId_ = 0;
  std::unordered_map<CURL*, Finished> transfers_;
};

}  // namespace tavrel
