/** The instant the view was built, as ISO 8601 text (set by the bundler). */
declare const __BUILD_TIME__: string;

interface Window {
  /** Placed by the desktop shell before any page script: the sign that the view runs on the desktop. */
  __TAVREL_INVOKE__?: { postMessage(jsonText: string): void };
  /** Called by the core to deliver one message. */
  __tavrelReceive?: (jsonText: string) => void;
}

/** A component's own style sheet beside it: its class names, made unique by the bundler. */
declare module "*.module.css" {
  const classes: Record<string, string>;
  export default classes;
}
