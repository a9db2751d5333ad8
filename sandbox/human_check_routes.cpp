/*
 * Serves a browser script that draws a check box, and the token endpoint the box calls when
 * ticked. A tick posts the site key, the endpoint asks the shared HumanCheckTokens for a token,
 * and the script passes it to the page's callback and starts a timer for its expiry. The control
 * route changes the same HumanCheckTokens, so a test sets the outcome first and ticks the box
 * afterwards. The CORS function is applied to a finished response and lets pages of other origins
 * use both routes.
 */
#include "sandbox/human_check_routes.hpp"

#include "sandbox/api_gate.hpp"
#include "sandbox/control_routes.hpp"

namespace tavrel::sandbox {
namespace {

// grecaptcha.render(element, {sitekey, theme, callback, "expired-callback", "error-callback"}),
// ready(callback) and reset(id): a check box "I'm not a robot" whose tick fetches a token from
// the sandbox that served the script. Its data-state ("verified", "expired", "failed") tells
// tests how the check ended.
constexpr std::string_view kScript = R"JS((function () {
  "use strict";
  if (window.grecaptcha && window.grecaptcha.render) return;
  var script = document.currentScript;
  var origin = script ? new URL(script.src).origin : "";
  var widgets = [];

  function call(callback, value) {
    if (typeof callback === "function") callback(value);
    else if (typeof callback === "string" && typeof window[callback] === "function") window[callback](value);
  }

  function draw(widget) {
    clearTimeout(widget.timer);
    var params = widget.params;
    var dark = params.theme === "dark";
    widget.element.textContent = "";
    var box = document.createElement("label");
    box.setAttribute("data-sandbox-recaptcha", "");
    box.style.cssText = "display:inline-flex;align-items:center;gap:10px;padding:12px 16px;border-radius:4px;" +
      "font:14px sans-serif;cursor:pointer;border:1px solid " + (dark ? "#555" : "#d3d3d3") + ";background:" +
      (dark ? "#222" : "#f9f9f9") + ";color:" + (dark ? "#fff" : "#000");
    var check = document.createElement("input");
    check.type = "checkbox";
    check.style.cssText = "width:22px;height:22px;margin:0";
    var label = document.createElement("span");
    label.textContent = "I'm not a robot";
    var status = document.createElement("span");
    status.style.cssText = "font-size:12px;color:#d93025";
    box.append(check, label, status);
    widget.element.append(box);
    check.addEventListener("change", function () {
      if (!check.checked) return;
      check.disabled = true;
      status.textContent = "";
      fetch(origin + "/recaptcha/token", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ sitekey: params.sitekey || "" }),
      })
        .then(function (response) { return response.json(); })
        .then(function (answer) {
          if (!answer || typeof answer.token !== "string") throw new Error("check failed");
          widget.token = answer.token;
          box.setAttribute("data-state", "verified");
          call(params.callback, answer.token);
          widget.timer = setTimeout(function () {
            widget.token = "";
            check.checked = false;
            check.disabled = false;
            box.setAttribute("data-state", "expired");
            status.textContent = "Verification expired. Check the checkbox again.";
            call(params["expired-callback"]);
          }, answer.expiresInMs);
        })
        .catch(function () {
          widget.token = "";
          check.checked = false;
          check.disabled = false;
          box.setAttribute("data-state", "failed");
          status.textContent = "Verification failed";
          call(params["error-callback"]);
        });
    });
  }

  function widgetOf(id) {
    var widget = widgets[id === undefined ? 0 : id];
    if (!widget) throw new Error("No reCAPTCHA clients exist.");
    return widget;
  }

  window.grecaptcha = {
    render: function (container, params) {
      var element = typeof container === "string" ? document.getElementById(container) : container;
      if (!element) throw new Error("Invalid reCAPTCHA container");
      var widget = { element: element, params: params || {}, timer: 0, token: "" };
      widgets.push(widget);
      draw(widget);
      return widgets.length - 1;
    },
    reset: function (id) {
      var widget = widgetOf(id);
      widget.token = "";
      draw(widget);
    },
    getResponse: function (id) {
      return widgetOf(id).token;
    },
    ready: function (callback) {
      setTimeout(callback, 0);
    },
  };
})();
)JS";

// The script takes its origin from its own src, so the token request returns to the port it was
// loaded from. A widget id is its index in `widgets`, and calls without an id mean widget 0.
// reset() clears the token and redraws the box; draw() first clears the old timer, or an earlier
// token's expiry would hit the fresh widget.
Task<Response> script(Request&) {
  auto response = Response::text(http::status::ok, std::string(kScript), "text/javascript; charset=utf-8");
  // Makes the browser fetch the script anew on each page load instead of keeping a stale copy.
  response.headers.emplace_back("Cache-Control", "no-store");
  co_return response;
}

}  // namespace

Response answerHumanCheckFromAnyOrigin(const Request& request, Response response) {
  // Google's script is loaded by pages of any origin; so is the stand-in, which asks its own
  // origin for the token (without credentials).
  if (request.method() == http::verb::options) {
    // Whatever response was passed in is dropped for a preflight. The browser sends one before the
    // token request because a JSON Content-Type is not among those allowed across origins without
    // asking, hence Content-Type in the allowed headers. The result may be cached for 600 seconds,
    // ten minutes.
    response = Response::empty(http::status::no_content);
    response.setHeader("Access-Control-Allow-Methods", "GET, POST");
    response.setHeader("Access-Control-Allow-Headers", "Content-Type");
    response.setHeader("Access-Control-Max-Age", "600");
  }
  // Needed on the preflight and on the real answer alike, so it is set after the branch. Replacing
  // rather than appending matters: browsers reject a response that carries this header twice.
  response.setHeader("Access-Control-Allow-Origin", "*");
  return response;
}

void addHumanCheckRoutes(Router& router, HumanCheckTokens& tokens) {
  router.add(http::verb::get, "/recaptcha/api.js", script);
  // Holds `tokens` by reference, so the token store must outlive the router.
  router.add(http::verb::post, "/recaptcha/token", [&tokens](Request& request) -> Task<Response> {
    const auto body = parseBody(request.body());
    // The order of the tests matters: each makes the next one valid, and the string is read only
    // once its type is known. The key only has to be present and non-empty; it is not compared
    // with anything.
    if (!body.is_object() || !body.contains("sitekey") || !body["sitekey"].is_string() ||
        body["sitekey"].get<std::string>().empty())
      co_return apiError(http::status::bad_request, "A site key is required", "missing_sitekey");
    // Uses up the outcome set by the control route. A refusal is answered with 403, but the script
    // looks at the token and not at the status: an answer without a string token puts the widget
    // in "failed" and calls the error callback.
    const auto issued = tokens.issue();
    if (!issued) co_return apiError(http::status::forbidden, "The check failed", "check_failed");
    // The script uses expiresInMs for its timer, so the box shows "expired" at about the time the
    // store stops accepting the token.
    co_return Response::json(http::status::ok,
                             Json{{"token", issued->token}, {"expiresInMs", issued->expiresInMs}});
  });
}

// The chosen outcome applies to one token request, after which checks pass again. "expire" still
// issues a working token, but with a lifetime of 1500 ms instead of 120000.
void addHumanCheckControl(Router& router, HumanCheckTokens& tokens) {
  router.add(http::verb::post, std::string(kControlPrefix) + "recaptcha",
             [&tokens](Request& request) -> Task<Response> {
               const auto body = parseBody(request.body());
               // A body that is no object, or has no "next", gives a null value. It equals none of
               // the three words, as does a number, so all of these end in the 400 below.
               const auto next = body.is_object() ? body.value("next", Json()) : Json();
               if (next == "pass")
                 tokens.setNext(HumanCheckTokens::NextCheck::Pass);
               else if (next == "expire")
                 tokens.setNext(HumanCheckTokens::NextCheck::Expire);
               else if (next == "fail")
                 tokens.setNext(HumanCheckTokens::NextCheck::Fail);
               else
                 co_return Response::json(http::status::bad_request,
                                          Json{{"error", "next must be pass, expire or fail"}});
               co_return Response::json(http::status::ok, Json{{"ok", true}});
             });
}

}  // namespace tavrel::sandbox
