import { render } from "preact";
import "./ui/tokens.css";
import "./ui/base.css";
import { App } from "./App";
import { Bridge } from "./bridge/Bridge";
import { browserRequests } from "./bridge/BrowserRequests";
import { DesktopTransport } from "./bridge/DesktopTransport";
import { browserHashLocation, Router } from "./bridge/Router";
import { Store } from "./bridge/Store";
import { ToastStack } from "./bridge/ToastStack";
import type { Transport } from "./bridge/Transport";
import { WebSocketTransport } from "./bridge/WebSocketTransport";
import { pageId } from "./bridge/pageId";
import { currentHello, reportWindowEvents } from "./bridge/WindowEvents";

function transport(): Transport {
  const invoke = window.__TAVREL_INVOKE__;
  if (invoke) return new DesktopTransport(invoke);
  const scheme = window.location.protocol === "https:" ? "wss:" : "ws:";
  return new WebSocketTransport(`${scheme}//${window.location.host}/bridge?page=${pageId}`);
}

const bridge = new Bridge({
  transport: transport(),
  store: new Store(),
  toasts: new ToastStack(),
  router: new Router(browserHashLocation()),
  requests: browserRequests(),
  hello: currentHello,
  nextFrame: (callback) => requestAnimationFrame(callback),
});

const root = document.getElementById("root");
if (root) render(<App view={bridge} />, root);
reportWindowEvents(bridge);
bridge.start();
