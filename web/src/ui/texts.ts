/**
 * The view's own fixed texts, by the component or page that shows them. Every text that depends
 * on state comes from the core in its slice; everything else the user reads (labels, titles,
 * placeholders, accessible names, button texts) is here, and components read it as
 * `texts.<group>.<name>`.
 */
export const texts = {
  /** Said by several components alike. */
  common: {
    productName: "Tavrel Agent",
    send: "Send",
    dismiss: "Dismiss",
    remove: "Remove",
    removeFile: (name: string) => `Remove ${name}`,
  },
  humanCheck: {
    title: "Verify you're human",
    failedToLoad: "Human verification could not load. Check your connection and refresh the page.",
  },
  connectionNotice: {
    reconnecting: "Reconnecting…",
  },
  toastArea: {
    area: "Notifications",
    dismiss: "Dismiss notification",
  },
  narrowHeader: {
    openNavigation: "Open navigation",
  },
  sidebar: {
    area: "Sidebar",
    closeNavigation: "Close navigation",
    navigation: "Main",
    billing: "Plans & billing",
    signOut: "Sign out",
    buildTimeTooltip: "Frontend build time",
    buildTime: (stamp: string) => `Build: ${stamp}`,
  },
  usageMeter: {
    title: "AI Usage",
  },
  chatHeader: {
    tokensTooltip: "Tokens used in this session",
    modes: "Mode",
    agentMode: "Agent",
    agentModeTooltip: "Multi-step investigation with tools",
    chatMode: "Chat",
    chatModeTooltip: "Single-pass answer",
    newChatTooltip: "New chat",
    newChat: "New Chat",
  },
  chatPage: {
    regenerate: "Regenerate",
    jumpToLatest: "Jump to latest",
  },
  messageFrame: {
    assistantName: "Tavrel",
    userName: "You",
  },
  chatMessage: {
    copy: "Copy",
    openInPortal: "Open in portal",
    sources: "Sources",
  },
  workingRow: {
    toolProgress: "Tool progress",
    findings: "Findings",
  },
  richResponse: {
    showLess: "Show less",
    moreRows: (count: number) => `${count} more`,
  },
  datasetCard: {
    fieldsLabel: "Fields — click to ask",
    showFewerFields: "Show fewer",
    moreFields: (count: number) => `+${count} more`,
    summarise: "Summarise",
    standsOut: "What stands out?",
    hidePreview: "Hide preview",
    showPreview: "Preview 5 rows",
  },
  decisionCard: {
    heading: "Needs your decision",
    dismiss: "Dismiss decision",
    replyPlaceholder: "Or tell me what you'd prefer…",
    replyLabel: "Answer in your own words",
    reply: "Reply",
  },
  importChoiceCard: {
    detectedFields: "Detected fields",
    analytics: "Analytics (queryable)",
    feed: "Include in AI Feed",
    knowledge: "AI Knowledge",
    askWithoutSaving: "Ask about it without saving",
    cancelImport: "Cancel import",
  },
  composer: {
    humanCheckText: "Complete the quick check to start chatting with Tavrel Agent.",
    attachedFiles: "Attached files",
    attachFiles: "Attach files",
    message: "Message",
    messagePlaceholder: "Message Tavrel... (drag files here)",
    stop: "Stop",
    note: "Answers come from your live workspace. External actions require approval.",
  },
  dropOverlay: {
    title: "Drop files to attach",
    hint: "CSV, Excel, PDF, images — up to 20 MB each",
  },
  signIn: {
    createWithAgent: "Create my account with Tavrel Agent",
    name: "Name",
    namePlaceholder: "Your name",
    organisation: "Organisation / client",
    organisationPlaceholder: "Acme Corp",
    email: "Email",
    emailPlaceholder: "you@company.com",
    password: "Password",
  },
  registration: {
    backToSignIn: "Back to sign in",
    title: "Create your account with Tavrel Agent",
    subtitle: "Chat only — no forms. Your workspace is created as we talk.",
    working: "Working…",
    accountReady: (organisation: string) => `Account ready for ${organisation}`,
    signingIn: (email: string) => `Signing you in as ${email}… If nothing happens,`,
    signInHere: "sign in here",
    answer: "Your answer",
    terms: "By continuing you agree to the Tavrel terms. Prefer a form?",
    signUpManually: "Sign up manually",
    humanCheckText: "Complete the quick check to start creating your account with Tavrel Agent.",
    preferSignIn: "Prefer to sign in instead?",
  },
  onboarding: {
    companyNameTitle: "What's your company name?",
    companyNameText: "We'll create your organization and workspace",
    companyName: "Company name",
    companyNamePlaceholder: "Acme Corp",
    continue: "Continue",
    descriptionTitle: "Tell me what your company does",
    descriptionText: "This helps Tavrel understand your business context",
    description: "What your company does",
    descriptionPlaceholder: "We manufacture widgets and sell them online...",
  },
} as const;
