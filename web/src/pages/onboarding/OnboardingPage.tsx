import { ArrowRight, TriangleAlert } from "lucide-preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { useSlice, useView } from "../../ui/ViewContext";
import styles from "../AccountEntry.module.css";
import { classes } from "../../ui/classes";

/** Draws the "page.onboarding" slice. */
export function OnboardingPage() {
  const page = useSlice("page.onboarding");
  const view = useView();
  const [companyName, setCompanyName] = useState("");
  const [description, setDescription] = useState("");
  // Each step's field takes the focus when the step appears (autofocus acts on page load only).
  const field = useRef<HTMLInputElement & HTMLTextAreaElement>(null);
  const step = page?.step;
  useEffect(() => field.current?.focus(), [step]);
  if (!page) return null;

  return (
    <div class={styles.entryScreen}>
      <div class={classes(styles.entryColumn, styles.onboarding)}>
        <header class={styles.entryBrand}>
          <img src="/logo.png" width={48} height={48} alt="" />
          <h1>Tavrel Agent</h1>
        </header>
        <section class="card">
          {page.step === 1 ? (
            <form
              class={styles.onboardingStep}
              onSubmit={(event) => {
                event.preventDefault();
                view.intent("onboarding", "continue", { companyName });
              }}
            >
              <h2 class="card-title">What's your company name?</h2>
              <p class="card-text">We'll create your organization and workspace</p>
              <input
                class="text-input"
                type="text"
                aria-label="Company name"
                placeholder="Acme Corp"
                value={companyName}
                ref={field}
                onInput={(event) => setCompanyName(event.currentTarget.value)}
              />
              <button type="submit" class="button primary full" disabled={!companyName.trim()}>
                Continue
                <ArrowRight size={16} aria-hidden="true" />
              </button>
            </form>
          ) : (
            <form
              class={styles.onboardingStep}
              onSubmit={(event) => {
                event.preventDefault();
                view.intent("onboarding", "getStarted", { description });
              }}
            >
              <h2 class="card-title">Tell me what your company does</h2>
              <p class="card-text">This helps Tavrel understand your business context</p>
              <textarea
                class={`text-input ${styles.description}`}
                aria-label="What your company does"
                placeholder="We manufacture widgets and sell them online..."
                value={description}
                ref={field}
                onInput={(event) => setDescription(event.currentTarget.value)}
              />
              <button type="submit" class="button primary full" disabled={!description.trim() || page.busy}>
                {page.buttonText}
                <ArrowRight size={16} aria-hidden="true" />
              </button>
            </form>
          )}
          {page.error && (
            <p class="error-box" role="alert">
              <TriangleAlert size={16} aria-hidden="true" />
              <span>{page.error}</span>
            </p>
          )}
          <div class={styles.progressStrip} aria-hidden="true">
            <span class={styles.reached} />
            <span class={page.step === 2 ? styles.reached : undefined} />
          </div>
        </section>
      </div>
    </div>
  );
}
