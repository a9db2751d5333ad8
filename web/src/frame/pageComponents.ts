import type { FunctionComponent } from "preact";
import { OnboardingPage } from "../account/OnboardingPage";
import { RegistrationPage } from "../account/RegistrationPage";
import { SignInPage } from "../account/SignInPage";
import { ChatPage } from "../chat/ChatPage";
import { DataSourcesPage } from "../pages/DataSourcesPage";
import { InsightsPage } from "../pages/InsightsPage";
import { IntegrationsPage } from "../pages/IntegrationsPage";
import { KnowledgePage } from "../pages/KnowledgePage";
import { ReportsPage } from "../pages/ReportsPage";
import { SessionsPage } from "../pages/SessionsPage";
import { SettingsPage } from "../settings/SettingsPage";
import type { PageName } from "./FrameState";

/** The component that draws each page the core can put on screen. */
export const pageComponents: Record<PageName, FunctionComponent> = {
  signIn: SignInPage,
  registration: RegistrationPage,
  onboarding: OnboardingPage,
  chat: ChatPage,
  insights: InsightsPage,
  sessions: SessionsPage,
  dataSources: DataSourcesPage,
  integrations: IntegrationsPage,
  knowledge: KnowledgePage,
  reports: ReportsPage,
  settings: SettingsPage,
};
