import { Building2, Lock, Mail, Sparkles, User, type LucideIcon } from "lucide-preact";
import { useState } from "preact/hooks";
import { HumanCheckWidget } from "../../ui/HumanCheckWidget";
import { useSlice, useView } from "../../ui/ViewContext";
import styles from "../AccountEntry.module.css";
import { classes } from "../../ui/classes";

interface FieldProps {
  label: string;
  icon: LucideIcon;
  type: "text" | "email" | "password";
  name: string;
  value: string;
  placeholder?: string;
  required?: boolean;
  autoComplete: string;
  onInput: (value: string) => void;
}

function Field({ label, icon: Icon, type, name, value, placeholder, required, autoComplete, onInput }: FieldProps) {
  return (
    <label class="field">
      <span class="field-label">{label}</span>
      <span class="field-box">
        <Icon size={16} aria-hidden="true" />
        <input
          type={type}
          name={name}
          value={value}
          placeholder={placeholder}
          required={required}
          autoComplete={autoComplete}
          onInput={(event) => onInput(event.currentTarget.value)}
        />
      </span>
    </label>
  );
}

/** Draws the "page.signIn" slice. */
export function SignInPage() {
  const page = useSlice("page.signIn");
  const view = useView();
  const [form, setForm] = useState({ name: "", organisation: "", email: "", password: "" });
  if (!page) return null;
  const creating = page.mode === "createAccount";
  const set = (field: keyof typeof form) => (value: string) => setForm({ ...form, [field]: value });

  return (
    <div class={styles.entryScreen}>
      <div class={classes(styles.entryColumn, styles.signIn)}>
        <header class={styles.entryBrand}>
          <img src="/logo.png" width={48} height={48} alt="" />
          <h1>Tavrel Agent</h1>
        </header>
        <section class="card">
          <div class={styles.cardHead}>
            <h2 class="card-title">{page.title}</h2>
            <p class="card-text">{page.subtitle}</p>
          </div>
          {creating && (
            <a class="button highlight full" href="#/register">
              <Sparkles size={16} aria-hidden="true" />
              Create my account with Tavrel Agent
            </a>
          )}
          <form
            class={styles.entryForm}
            onSubmit={(event) => {
              event.preventDefault();
              view.intent("signIn", "submit", form);
            }}
          >
            {creating && (
              <>
                <Field
                  label="Name"
                  icon={User}
                  type="text"
                  name="name"
                  value={form.name}
                  placeholder="Your name"
                  autoComplete="name"
                  onInput={set("name")}
                />
                <Field
                  label="Organisation / client"
                  icon={Building2}
                  type="text"
                  name="organisation"
                  value={form.organisation}
                  placeholder="Acme Corp"
                  autoComplete="organization"
                  onInput={set("organisation")}
                />
              </>
            )}
            <Field
              label="Email"
              icon={Mail}
              type="email"
              name="email"
              value={form.email}
              placeholder="you@company.com"
              required
              autoComplete="email"
              onInput={set("email")}
            />
            <Field
              label="Password"
              icon={Lock}
              type="password"
              name="password"
              value={form.password}
              required
              autoComplete={creating ? "new-password" : "current-password"}
              onInput={set("password")}
            />
            <div class="human-check-slot">
              <HumanCheckWidget page="signIn" check={page.humanCheck} />
            </div>
            {page.error && (
              <p class="form-error" role="alert">
                {page.error}
              </p>
            )}
            <button type="submit" class="button primary full" disabled={page.busy}>
              {page.submitText}
            </button>
          </form>
        </section>
        <button type="button" class={`link-button ${styles.switchMode}`} onClick={() => view.intent("signIn", "switchMode")}>
          {page.switchText}
        </button>
      </div>
    </div>
  );
}
