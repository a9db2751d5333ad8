import { TriangleAlert } from "lucide-preact";
import type { ComponentChildren } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { useObservable, useSlice, useView } from "../ui/ViewContext";
import type { AccessFailure, ChromeState } from "./FrameState";
import { ImportIndicator } from "./ImportIndicator";
import { NarrowHeader } from "./NarrowHeader";
import { pageComponents } from "../pages/pageComponents";
import { Sidebar } from "./Sidebar";
import styles from "./Frame.module.css";
import { classes } from "../ui/classes";

const focusable = "a[href], button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex]:not([tabindex='-1'])";

// Tab from the drawer's last control goes to its first, Shift+Tab from its first to its last, and
// a Tab from outside it comes back in.
function keepFocusIn(drawer: HTMLElement | null, event: KeyboardEvent) {
  const controls = Array.from(drawer?.querySelectorAll<HTMLElement>(focusable) ?? []);
  if (!drawer || controls.length === 0) return;
  const first = controls[0];
  const last = controls[controls.length - 1];
  const active = document.activeElement;
  const inside = active instanceof Node && drawer.contains(active);
  if (!inside || (event.shiftKey ? active === first : active === last)) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  }
}

function Framed({ chrome, onChat, children }: { chrome: ChromeState; onChat: boolean; children: ComponentChildren }) {
  const route = useObservable(useView().route);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const menuButton = useRef<HTMLButtonElement>(null);
  const closeButton = useRef<HTMLButtonElement>(null);
  const wasOpen = useRef(false);

  useEffect(() => setDrawerOpen(false), [route]);

  // Focus follows the drawer: into it when it opens, kept inside while it is open, back to the
  // menu button when it closes.
  useEffect(() => {
    if (drawerOpen) closeButton.current?.focus();
    else if (wasOpen.current) menuButton.current?.focus();
    wasOpen.current = drawerOpen;
    if (!drawerOpen) return undefined;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setDrawerOpen(false);
      else if (event.key === "Tab") keepFocusIn(document.getElementById("sidebar"), event);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [drawerOpen]);

  const close = () => setDrawerOpen(false);
  return (
    <div class={styles.frame}>
      <NarrowHeader
        chrome={chrome}
        drawerOpen={drawerOpen}
        onOpenDrawer={() => setDrawerOpen(true)}
        menuButton={menuButton}
      />
      <div class={classes(styles.drawerBackdrop, drawerOpen && styles.open)} onClick={close} />
      <Sidebar chrome={chrome} open={drawerOpen} onClose={close} closeButton={closeButton} />
      <main class={styles.frameMain}>
        {!onChat && <ImportIndicator />}
        {children}
      </main>
    </div>
  );
}

function AccessFailureNotice({ failure }: { failure: AccessFailure }) {
  const view = useView();
  return (
    <main class={styles.standaloneMain}>
      <div class="error-box" role="alert">
        <TriangleAlert size={16} aria-hidden="true" />
        <span>
          {failure.text} {failure.detail}
        </span>
      </div>
      <button type="button" class="button primary" onClick={() => view.intent("frame", "retryAccess")}>
        {failure.retryText}
      </button>
    </main>
  );
}

/** The page on screen, inside the sidebar frame on guarded routes, alone on the account pages. */
export function Frame() {
  const frame = useSlice("frame");
  if (frame?.accessFailure) return <AccessFailureNotice failure={frame.accessFailure} />;
  const Page = frame?.page ? pageComponents[frame.page] : undefined;
  if (!frame || !Page) return null;
  if (!frame.chrome) {
    return (
      <main class={styles.standaloneMain}>
        <Page />
      </main>
    );
  }
  return (
    <Framed chrome={frame.chrome} onChat={frame.page === "chat"}>
      <Page />
    </Framed>
  );
}
