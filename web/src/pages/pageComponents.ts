import type { FunctionComponent } from "preact";
import { OnboardingPage } from "./onboarding/OnboardingPage";
import { RegistrationPage } from "./registration/RegistrationPage";
import { SignInPage } from "./sign_in/SignInPage";
import { ChatPage } from "./chat/ChatPage";
import { DataPage } from "./data/DataPage";
import { InsightsPage } from "./insights/InsightsPage";
import { IntegrationsPage } from "./integrations/IntegrationsPage";
import { KnowledgePage } from "./knowledge/KnowledgePage";
import { ReportsPage } from "./reports/ReportsPage";
import { HistoryPage } from "./history/HistoryPage";
import { SettingsPage } from "./settings/SettingsPage";
import type { PageName } from "../frame/FrameState";

/** The component that draws each page the core can put on screen. */
export const pageComponents: Record<PageName, FunctionComponent> = {
  signIn: SignInPage,
  registration: RegistrationPage,
  onboarding: OnboardingPage,
  chat: ChatPage,
  insights: InsightsPage,
  history: HistoryPage,
  data: DataPage,
  integrations: IntegrationsPage,
  knowledge: KnowledgePage,
  reports: ReportsPage,
  settings: SettingsPage,
};
