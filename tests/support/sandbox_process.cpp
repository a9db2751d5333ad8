/*
 * Runs the sandbox binary as a child process and talks to it over HTTPS with curl. start() spawns
 * it and reads its standard output through a pipe: `export` lines fill env_, and the ready line
 * ends the wait. Every request goes through fetch(), which takes the port from port_ and the
 * certificate file from env_, so both must be filled by a finished start(). The control helpers
 * build on fetch(), while stop() ends the child and closes the pipe.
 */
#include "tests/support/sandbox_process.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tavrel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The limit covers the whole wait for the ready line, not each read.
constexpr auto kStartLimit = 20s;
constexpr auto kStopLimit = 10s;

// Taking each character as unsigned char matters, because std::tolower is undefined for negative
// values other than EOF.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// curl aborts the transfer when a callback returns another number than the bytes it was given.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

// curl calls this once per header line. The status line "HTTP/1.1 200 OK" and the closing blank
// line have no colon and are skipped, while "Content-Type: text/csv\r\n" is stored as
// "content-type" with "text/csv".
std::size_t appendHeader(char* data, std::size_t size, std::size_t count, void* target) {
  std::string_view line(data, size * count);
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    auto value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
    static_cast<std::multimap<std::string, std::string>*>(target)->emplace(
        lowerCase(std::string(line.substr(0, colon))), std::string(value));
  }
  return size * count;
}

// Keeps unreserved characters and the slash, and writes any other byte as % and two hex digits. A
// space is 0x20, so its halves 2 and 0 give "%20".
std::string urlEncode(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') {
      out.push_back(static_cast<char>(c));
    } else {
      constexpr char digits[] = "0123456789ABCDEF";
      out += {'%', digits[c >> 4], digits[c & 15]};
    }
  }
  return out;
}

}  // namespace

std::string HttpReply::header(const std::string& name) const {
  const auto it = headers.find(lowerCase(name));
  return it == headers.end() ? std::string() : it->second;
}

SandboxProcess::SandboxProcess(std::string demoPassword) : demoPassword_(std::move(demoPassword)) {
  static std::once_flag curlReady;
  std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const auto base = std::filesystem::temp_directory_path() / "tavrel-sandbox-XXXXXX";
  std::string pattern = base.string();
  // mkdtemp writes the chosen name over the X characters, so it needs a writable string, and that
  // string then holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary data folder");
  dataDir_ = pattern;
  // A constructor that throws gets no destructor call, so the folder has to be removed here.
  try {
    start();
  } catch (...) {
    std::filesystem::remove_all(dataDir_);
    throw;
  }
}

// The child is stopped first so that it no longer writes to the folder being removed. The
// error_code overloads keep a failed removal from throwing out of the destructor.
SandboxProcess::~SandboxProcess() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(dataDir_, ignored);
  std::filesystem::remove(dataDir_ + ".log", ignored);
}

// Port 0 is passed on the first start. The port read back below stays in port_, so a later start
// asks for the same one.
void SandboxProcess::start() {
  int pipeEnds[2];
  // With O_CLOEXEC the child inherits neither pipe end as such. The copy that dup2 makes on its
  // standard output does not carry the flag and stays open.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("cannot create a pipe");
  const std::string binary = TAVREL_SANDBOX_BINARY;
  std::vector<std::string> args{binary,   "--port", std::to_string(port_), "--data",     dataDir_,
                                "--seed", "demo",   "--demo-password",     demoPassword_};
  // These pointers lead into the strings of args, which must stay unchanged until posix_spawn has
  // returned.
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  // Its log goes to a file: a sandbox left behind by a crashed test must not hold the test
  // runner's output open.
  const std::string logFile = dataDir_ + ".log";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                   0600);
  const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end, or read() would never report the end of output when the
  // child exits.
  close(pipeEnds[1]);
  output_ = pipeEnds[0];
  if (spawned != 0) {
    // A failed spawn leaves the pid unspecified. With -1, stop() signals no process and only
    // closes the pipe.
    pid_ = -1;
    stop();
    throw std::runtime_error("cannot start " + binary);
  }

  const auto deadline = Clock::now() + kStartLimit;
  std::string pending;
  env_.clear();
  for (;;) {
    // The time left is worked out anew on each pass, so a child that keeps printing cannot stretch
    // the limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd watch{output_, POLLIN, 0};
    if (left <= 0 || poll(&watch, 1, static_cast<int>(left)) <= 0) {
      stop();
      throw std::runtime_error("the sandbox did not get ready in time");
    }
    char chunk[4096];
    const auto got = read(output_, chunk, sizeof chunk);
    if (got <= 0) {
      stop();
      throw std::runtime_error("the sandbox ended before it was ready");
    }
    pending.append(chunk, static_cast<std::size_t>(got));
    // One read may bring several lines or part of one. Complete lines are cut off the front, and
    // the rest waits in pending for the next chunk.
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      const auto line = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (line == "sandbox ready") {
        const auto& api = env("TAVREL_API_URL");
        // stoi stops at the first character that is not a digit, so an address ending in
        // ":8443/api" gives 8443.
        port_ = static_cast<unsigned short>(std::stoi(api.substr(api.rfind(':') + 1)));
        return;
      }
      constexpr std::string_view prefix = "export ";
      if (line.starts_with(prefix)) {
        // Only the first equals sign separates, so "export A=b=c" gives the name "A" and the value
        // "b=c".
        const auto equals = line.find('=');
        env_[line.substr(prefix.size(), equals - prefix.size())] = line.substr(equals + 1);
      }
    }
  }
}

// Can be called repeatedly and after a half-finished start, since pid_ and output_ go back to -1.
// waitpid returns 0 while the child still runs; once it has ended, the same call reaps it.
void SandboxProcess::stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    const auto deadline = Clock::now() + kStopLimit;
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid_, SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait ends and leaves no zombie.
        waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    pid_ = -1;
  }
  if (output_ >= 0) close(output_);
  output_ = -1;
}

void SandboxProcess::restart() {
  stop();
  start();
}

const std::string& SandboxProcess::env(const std::string& name) const {
  const auto it = env_.find(name);
  if (it == env_.end()) throw std::runtime_error("the sandbox printed no " + name);
  return it->second;
}

std::string SandboxProcess::baseUrl() const {
  return "https://127.0.0.1:" + std::to_string(port_);
}

// Uses a new curl handle for each call and blocks until the answer is complete. A failed transfer
// does not throw: the caller has to look at curlCode, and status stays 0 if no response came.
HttpReply SandboxProcess::fetch(const HttpCall& call) const {
  HttpReply reply;
  CURL* curl = curl_easy_init();
  if (!curl) throw std::runtime_error("curl_easy_init failed");
  const auto url = baseUrl() + call.path;
  const auto ca = caFile();
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : call.headers)
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, appendHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
  if (call.body) {
    // curl does not copy these bytes, so call.body must live until the transfer ends. The explicit
    // size lets a body contain null bytes, and CURLOPT_CUSTOMREQUEST still decides the method
    // sent.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body->data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body->size()));
  }
  reply.curlCode = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return reply;
}

nlohmann::json SandboxProcess::control(const std::string& method, const std::string& path,
                                       const nlohmann::json& body) {
  HttpCall call{method, "/__sandbox/" + path, {{"Content-Type", "application/json"}}};
  // A null body means none is sent at all, rather than the text "null".
  if (!body.is_null()) call.body = body.dump();
  const auto reply = fetch(call);
  if (reply.curlCode != CURLE_OK || reply.status != 200)
    throw std::runtime_error("sandbox control " + path + " failed (" + std::to_string(reply.status) +
                             "): " + reply.body);
  return reply.json();
}

void SandboxProcess::script(const std::string& path, const std::string& method,
                            const nlohmann::json& responses) {
  nlohmann::json body{{"path", path}, {"responses", responses}};
  if (!method.empty()) body["method"] = method;
  control("POST", "script", body);
}

void SandboxProcess::reset() {
  control("POST", "reset", nullptr);
}

int SandboxProcess::requestCount(const std::string& path) {
  // The count reads as -1 when the answer carries none, which a test can tell from zero requests.
  return control("GET", "requests?path=" + urlEncode(path), nullptr).value("count", -1);
}

void SandboxProcess::scriptAgent(const nlohmann::json& responses) {
  control("POST", "agent/script", {{"responses", responses}});
}

void SandboxProcess::resetAgent() {
  control("POST", "agent/reset", nullptr);
}

std::string SandboxProcess::lastAgentBody(const std::string& path) const {
  // Calls fetch() directly, so unlike control() it does not check the status.
  const auto reply = fetch({"GET", "/__sandbox/agent/last-body?path=" + path, {}, std::nullopt});
  const auto body = reply.json().value("body", nlohmann::json());
  return body.is_string() ? body.get<std::string>() : "";
}

void SandboxProcess::expireJwts() {
  control("POST", "expire-jwts", nullptr);
}

}  // namespace tavrel::test
