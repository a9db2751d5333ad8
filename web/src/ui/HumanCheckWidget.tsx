import { useEffect, useRef, useState } from "preact/hooks";
import type { PageWithHumanCheck } from "../bridge/contract";
import { useView } from "./ViewContext";
import { loadHumanCheck } from "./humanCheckLoader";

/** The human check a page carries in its slice, worked out by the core. */
export interface HumanCheckState {
  /** False inside the desktop shell: no widget is drawn and the core holds the desktop marker. */
  required: boolean;
  /** Raised by the core for a fresh widget; the view draws one widget per generation. */
  generation: number;
  siteKey: string;
  scriptUrl: string;
  verified: boolean;
}

/** The "humanCheck" intent's args: the widget's generation and its token (null once it expired). */
export interface HumanCheckArgs {
  generation: number;
  token: string | null;
}

interface HumanCheckWidgetProps {
  /** The page the callbacks go to as "humanCheck" intents. */
  page: PageWithHumanCheck;
  check: HumanCheckState;
}

function HumanCheckBox({ page, check }: HumanCheckWidgetProps) {
  const view = useView();
  const area = useRef<HTMLDivElement>(null);
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let onScreen = true;
    let rendered: { reset(id?: number): void; id: number } | null = null;
    const report = (token: string | null) => {
      if (onScreen) view.intent(page, "humanCheck", { generation: check.generation, token });
    };
    loadHumanCheck(check.required, check.scriptUrl).then(
      (service) => {
        if (!onScreen || !area.current) return;
        const theme = document.documentElement.classList.contains("dark") ? "dark" : "light";
        const id = service.render(area.current, {
          sitekey: check.siteKey,
          theme,
          callback: (token: unknown) => report(typeof token === "string" && token ? token : null),
          "expired-callback": () => report(null),
          "error-callback": () => {
            report(null);
            setFailed(true);
          },
        });
        rendered = { reset: (widgetId) => service.reset(widgetId), id };
      },
      () => {
        if (onScreen) setFailed(true);
      },
    );
    return () => {
      onScreen = false;
      try {
        rendered?.reset(rendered.id);
      } catch {
        // A widget already gone has nothing to reset.
      }
    };
  }, []);

  if (failed)
    return (
      <p class="human-check-failure" role="alert">
        Human verification could not load. Check your connection and refresh the page.
      </p>
    );
  return <div class="human-check" ref={area} />;
}

/** The reCAPTCHA check on a web host; nothing inside the desktop shell. */
export function HumanCheckWidget({ page, check }: HumanCheckWidgetProps) {
  if (!check.required) return null;
  return <HumanCheckBox key={check.generation} page={page} check={check} />;
}
