#pragma once
// A tavrel-sandbox child process for tests: started on a free port with a new data folder and
// the demo seed, stopped (and its folder removed) on destruction. Also a small blocking HTTPS
// client for it and for its /__sandbox/ control routes.
#include <sys/types.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrel::test {

struct HttpCall {
  std::string method = "GET";
  std::string path;  // appended to baseUrl()
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
};

struct HttpReply {
  int curlCode = 0;  // CURLE_OK (0) when the transfer completed
  long status = 0;
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The first value of the header (any case), empty when absent.
  std::string header(const std::string& name) const;
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

class SandboxProcess {
 public:
  explicit SandboxProcess(std::string demoPassword = "sandbox-demo-password");
  ~SandboxProcess();
  SandboxProcess(const SandboxProcess&) = delete;
  SandboxProcess& operator=(const SandboxProcess&) = delete;

  // A value of the sandbox's `export` lines, e.g. env("TAVREL_API_URL"); throws when absent.
  const std::string& env(const std::string& name) const;
  std::string baseUrl() const;  // https://127.0.0.1:<port>
  std::string caFile() const { return env("TAVREL_EXTRA_CA_FILE"); }
  std::string demoEmail() const { return "demo@tavrel.test"; }
  const std::string& demoPassword() const { return demoPassword_; }

  // Stops the sandbox and starts it again on the same data folder and port.
  void restart();

  HttpReply fetch(const HttpCall& call) const;

  // The next requests of `path` (and `method`, unless empty) get `responses` in order.
  void script(const std::string& path, const std::string& method, const nlohmann::json& responses);
  // Clears the scripts and the request log.
  void reset();
  int requestCount(const std::string& path);
  // The agent stand-in's faults for its next answers, in order.
  void scriptAgent(const nlohmann::json& responses);
  // Clears the agent stand-in's faults and the bodies its routes received.
  void resetAgent();
  // The last body an agent route received on `path`, as sent ("" when none).
  std::string lastAgentBody(const std::string& path) const;
  // Every JWT issued so far stops working.
  void expireJwts();
  // A call of the control route /__sandbox/<path>, its answer; throws unless it answers 200.
  nlohmann::json control(const std::string& method, const std::string& path, const nlohmann::json& body);

 private:
  void start();
  void stop();

  std::string demoPassword_;
  std::string dataDir_;
  unsigned short port_ = 0;
  pid_t pid_ = -1;
  int output_ = -1;  // the child's stdout
  std::map<std::string, std::string> env_;
};

}  // namespace tavrel::test
