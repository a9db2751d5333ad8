import type { HumanCheckArgs, HumanCheckState } from "../ui/HumanCheckWidget";

/**
 * "page.signIn": the sign-in form. The view keeps the typed fields (also across a mode switch)
 * and sends the intents "switchMode", "submit" { name, organisation, email, password } and
 * "humanCheck" { generation, token }.
 */
/** The sign-in page's intents (page "signIn"). */
export interface SignInIntents {
  switchMode: Record<string, never>;
  submit: { name: string; organisation: string; email: string; password: string };
  humanCheck: HumanCheckArgs;
}

export interface SignInState {
  mode: "signIn" | "createAccount";
  title: string;
  subtitle: string;
  submitText: string;
  switchText: string;
  busy: boolean;
  error: string | null;
  humanCheck: HumanCheckState;
}

export interface RegistrationMessage {
  role: "agent" | "user";
  text: string;
}

/**
 * "page.registration": the registration conversation. Intents: "send" { text } and "humanCheck".
 * The view keeps the half-typed answer and empties it when `input.answersTaken` grows.
 */
/** The registration conversation's intents (page "registration"). */
export interface RegistrationIntents {
  send: { text: string };
  humanCheck: HumanCheckArgs;
}

export interface RegistrationState {
  messages: RegistrationMessage[];
  busy: boolean;
  error: string | null;
  /** Once the account exists: the ready box. */
  registration: { email: string; organisationName: string } | null;
  input: {
    placeholder: string;
    /** The answer is the password: its characters are hidden. */
    masked: boolean;
    disabled: boolean;
    answersTaken: number;
  };
  /** The human-check overlay covers the page. */
  overlay: boolean;
  humanCheck: HumanCheckState;
}

/**
 * "page.onboarding": the two steps of the workspace set-up. Intents: "continue" { companyName },
 * "getStarted" { description }.
 */
/** The onboarding steps' intents (page "onboarding"). */
export interface OnboardingIntents {
  continue: { companyName: string };
  getStarted: { description: string };
}

export interface OnboardingState {
  step: 1 | 2;
  companyName: string;
  busy: boolean;
  buttonText: string;
  error: string | null;
}
