import {
  BookOpen,
  CreditCard,
  Database,
  ExternalLink,
  FileText,
  History,
  MessageSquare,
  Newspaper,
  Plug,
  Settings,
  X,
  type LucideIcon,
} from "lucide-preact";
import type { Ref } from "preact";
import { useView } from "../ui/ViewContext";
import type { ChromeState, NavIcon } from "./FrameState";
import { FullUsageMeter } from "./UsageMeter";
import styles from "./Sidebar.module.css";
import { classes } from "../ui/classes";

const navIcons: Record<NavIcon, LucideIcon> = {
  "message-square": MessageSquare,
  newspaper: Newspaper,
  history: History,
  database: Database,
  "book-open": BookOpen,
  plug: Plug,
  "file-text": FileText,
  settings: Settings,
};

const buildStamp = new Date(__BUILD_TIME__).toLocaleString();

interface SidebarProps {
  chrome: ChromeState;
  /** Narrow windows: the drawer is slid in. */
  open: boolean;
  onClose: () => void;
  closeButton: Ref<HTMLButtonElement>;
}

/** The sidebar of wide windows, which is the drawer of narrow ones. */
export function Sidebar({ chrome, open, onClose, closeButton }: SidebarProps) {
  const view = useView();
  return (
    <aside id="sidebar" class={classes(styles.sidebar, open && styles.open)} aria-label="Sidebar">
      <div class={styles.brand}>
        <img class="brand-logo" src="/logo.png" width={32} height={32} alt="" />
        <span class="brand-name">Tavrel Agent</span>
        <button ref={closeButton} type="button" class={`icon-button ${styles.drawerClose}`} aria-label="Close navigation" onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </button>
      </div>
      {chrome.meter && (
        <div class={styles.sidebarMeter}>
          <FullUsageMeter meter={chrome.meter} />
        </div>
      )}
      <nav class={styles.nav} aria-label="Main">
        <ul>
          {chrome.nav.map((item) => {
            const Icon = navIcons[item.icon] ?? FileText;
            return (
              <li key={item.route}>
                <a
                  class={classes(styles.navItem, item.active && styles.active)}
                  href={`#${item.route}`}
                  aria-current={item.active ? "page" : undefined}
                  onClick={onClose}
                >
                  <Icon size={18} aria-hidden="true" />
                  <span class={styles.navLabel}>{item.label}</span>
                  {item.badge && <span class="count-badge">{item.badge}</span>}
                </a>
              </li>
            );
          })}
        </ul>
      </nav>
      <div class={styles.sidebarFoot}>
        <a class={styles.footLink} href={chrome.billingUrl} target="_blank" rel="noopener noreferrer">
          <CreditCard size={16} aria-hidden="true" />
          <span>Plans &amp; billing</span>
          <ExternalLink size={12} aria-hidden="true" />
        </a>
        <button type="button" class={styles.footLink} onClick={() => view.intent("frame", "signOut")}>
          Sign out
        </button>
        <p class={styles.buildStamp} title="Frontend build time">
          Build: {buildStamp}
        </p>
      </div>
    </aside>
  );
}
