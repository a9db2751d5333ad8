import { LoaderCircle, Lock, Save } from "lucide-preact";
import { useState } from "preact/hooks";
import type { SecureFormField, SecureFormView } from "./ChatStates";
import { useChatIntent } from "./useChatIntent";
import styles from "./ChatPage.module.css";

// Credentials start empty whatever the agent's request carried.
function isCredential(field: SecureFormField): boolean {
  return field.control === "masked" || field.onlyWithGrant !== null;
}

function startingValues(fields: SecureFormField[]): Record<string, string> {
  return Object.fromEntries(fields.map((field) => [field.key, isCredential(field) ? "" : field.initial]));
}

interface FieldControlProps {
  field: SecureFormField;
  value: string;
  onInput: (value: string) => void;
}

function FieldControl({ field, value, onInput }: FieldControlProps) {
  const changed = (event: Event) => onInput((event.currentTarget as HTMLInputElement | HTMLSelectElement).value);
  if (field.control === "choice")
    return (
      <select class="text-input" name={field.key} value={value} onChange={changed}>
        {field.choices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {choice.label}
          </option>
        ))}
      </select>
    );
  if (field.control === "masked")
    return (
      <input
        class="text-input"
        type="password"
        name={field.key}
        autoComplete="new-password"
        placeholder={field.placeholder}
        value={value}
        onInput={changed}
      />
    );
  return (
    <input
      class="text-input"
      type="text"
      name={field.key}
      autoComplete={field.noAutocomplete ? "off" : undefined}
      spellcheck={field.noAutocomplete ? false : undefined}
      placeholder={field.placeholder}
      value={value}
      onInput={changed}
    />
  );
}

/**
 * The form of an integration setup the agent asked for. Its values stay in the view until
 * "Save securely" hands them to the core, which writes them to the workspace settings.
 */
export function SecureIntegrationForm({ form }: { form: SecureFormView }) {
  const intent = useChatIntent();
  const [values, setValues] = useState(() => startingValues(form.fields));
  const grant = values["grantType"] ?? "";
  const blank = form.requiredKeys.some((key) => !(values[key] ?? "").trim());
  const disabled = form.saving || blank;
  const save = () => {
    if (!disabled) intent("saveIntegration", { values });
  };
  return (
    <section class={`chat-card secure-form`} aria-label={form.title}>
      <div class={styles.secureHead}>
        <Lock size={18} aria-hidden="true" />
        <h3 class="chat-card-title">{form.title}</h3>
      </div>
      <p class="chat-card-text">{form.intro}</p>
      <form
        class={styles.secureFields}
        autoComplete="off"
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        {form.fields
          .filter((field) => field.onlyWithGrant === null || field.onlyWithGrant === grant)
          .map((field) => (
            <label key={field.key} class={styles.secureField}>
              <span class="field-label">{field.label}</span>
              <FieldControl
                field={field}
                value={values[field.key] ?? ""}
                onInput={(value) => setValues((current) => ({ ...current, [field.key]: value }))}
              />
            </label>
          ))}
        {form.error && (
          <p class={`form-error ${styles.secureError}`} role="alert">
            {form.error}
          </p>
        )}
        <div class={`chat-card-actions ${styles.secureActions}`}>
          <button type="submit" class="button primary" disabled={disabled}>
            {form.saving ? <LoaderCircle class="spin" size={16} aria-hidden="true" /> : <Save size={16} aria-hidden="true" />}
            {form.saveLabel}
          </button>
        </div>
      </form>
    </section>
  );
}
