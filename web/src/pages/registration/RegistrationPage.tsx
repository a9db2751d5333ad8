import { ArrowLeft, ArrowUp, LoaderCircle, ShieldCheck } from "lucide-preact";
import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { HumanCheckWidget } from "../../ui/HumanCheckWidget";
import { useSlice, useView } from "../../ui/ViewContext";
import { classes } from "../../ui/classes";
import styles from "./RegistrationPage.module.css";

// The answer box grows with its text up to 10rem.
function fitHeight(box: HTMLTextAreaElement | null): void {
  if (!box) return;
  box.style.height = "auto";
  const limit = 10 * parseFloat(getComputedStyle(document.documentElement).fontSize);
  box.style.height = `${Math.min(box.scrollHeight, limit)}px`;
}

/** Draws the "page.registration" slice. */
export function RegistrationPage() {
  const page = useSlice("page.registration");
  const view = useView();
  const [answer, setAnswer] = useState("");
  const answerBox = useRef<HTMLTextAreaElement & HTMLInputElement>(null);
  const end = useRef<HTMLDivElement>(null);
  const answersTaken = page?.input.answersTaken ?? 0;
  const messageCount = page?.messages.length ?? 0;
  const busy = page?.busy ?? false;
  const masked = page?.input.masked ?? false;

  useEffect(() => setAnswer(""), [answersTaken]);
  useEffect(() => end.current?.scrollIntoView({ behavior: "smooth", block: "end" }), [messageCount, busy]);
  useLayoutEffect(() => {
    if (!masked) fitHeight(answerBox.current);
  }, [answer, masked]);
  // Focused when the page opens and whenever it can be typed into again.
  useEffect(() => {
    if (page && !page.input.disabled && !page.overlay) answerBox.current?.focus();
  }, [page?.input.disabled, page?.overlay, masked]);

  if (!page) return null;
  const finished = page.registration;
  const send = () => {
    if (!answer.trim() || page.busy || finished) return;
    view.intent("registration", "send", { text: answer });
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" && !event.shiftKey && !event.isComposing) {
      event.preventDefault();
      send();
    }
  };
  const inputProps = {
    ref: answerBox,
    class: styles.answerInput,
    "aria-label": "Your answer",
    placeholder: page.input.placeholder,
    disabled: page.input.disabled,
    value: answer,
    onInput: (event: Event) => setAnswer((event.currentTarget as HTMLInputElement).value),
    onKeyDown,
  };

  return (
    <div class={styles.registration}>
      <header class={styles.registrationHead}>
        <a class="icon-button" href="#/auth" title="Back to sign in" aria-label="Back to sign in">
          <ArrowLeft size={18} aria-hidden="true" />
        </a>
        <img src="/logo.png" width={32} height={32} alt="" />
        <div>
          <h1 class={styles.registrationTitle}>Create your account with Tavrel Agent</h1>
          <p class={styles.registrationSubtitle}>Chat only — no forms. Your workspace is created as we talk.</p>
        </div>
      </header>
      <div class={styles.conversation}>
        <div class={styles.conversationColumn}>
          {page.messages.map((message, index) => (
            <div key={index} class={classes(styles.bubbleRow, styles[message.role])}>
              <p class={classes(styles.bubble, styles[message.role])}>{message.text}</p>
            </div>
          ))}
          {page.busy && (
            <p class={styles.working} role="status">
              <LoaderCircle class="spin" size={14} aria-hidden="true" /> Working…
            </p>
          )}
          {finished && (
            <div class={styles.readyBox} role="status">
              <p class={styles.readyTitle}>
                <ShieldCheck size={16} aria-hidden="true" /> Account ready for {finished.organisationName}
              </p>
              <p class={styles.readyText}>
                Signing you in as {finished.email}… If nothing happens,{" "}
                <a class="link-button" href="#/auth">
                  sign in here
                </a>
                .
              </p>
            </div>
          )}
          <div ref={end} />
        </div>
      </div>
      <footer class={styles.answerArea}>
        <div class={styles.conversationColumn}>
          {page.error && (
            <p class="form-error" role="alert">
              {page.error}
            </p>
          )}
          <form
            class={styles.answerRow}
            onSubmit={(event) => {
              event.preventDefault();
              send();
            }}
          >
            {masked ? (
              <input {...inputProps} type="password" autoComplete="new-password" />
            ) : (
              <textarea {...inputProps} rows={1} />
            )}
            <button
              type="submit"
              class={`button primary ${styles.send}`}
              title="Send"
              aria-label="Send"
              disabled={page.busy || !answer.trim() || Boolean(finished)}
            >
              <ArrowUp size={18} aria-hidden="true" />
            </button>
          </form>
          <p class={styles.answerNote}>
            By continuing you agree to the Tavrel terms. Prefer a form?{" "}
            <a class="link-button" href="#/auth">
              Sign up manually
            </a>
          </p>
        </div>
      </footer>
      {page.overlay && (
        <div class={styles.checkOverlay}>
          <div class={`card ${styles.checkCard}`} role="dialog" aria-modal="true" aria-labelledby="check-title">
            <ShieldCheck class="check-icon" size={32} aria-hidden="true" />
            <h2 id="check-title" class="card-title">
              Verify you're human
            </h2>
            <p class="card-text">Complete the quick check to start creating your account with Tavrel Agent.</p>
            <div class="human-check-slot">
              <HumanCheckWidget page="registration" check={page.humanCheck} />
            </div>
            {page.error && (
              <p class="form-error" role="alert">
                {page.error}
              </p>
            )}
            <a class="link-button" href="#/auth">
              Prefer to sign in instead?
            </a>
          </div>
        </div>
      )}
    </div>
  );
}
