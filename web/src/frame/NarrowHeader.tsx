import { Bell, Menu } from "lucide-preact";
import type { Ref } from "preact";
import type { ChromeState } from "./FrameState";
import { CompactUsageMeter } from "./UsageMeter";
import styles from "./NarrowHeader.module.css";

interface NarrowHeaderProps {
  chrome: ChromeState;
  drawerOpen: boolean;
  onOpenDrawer: () => void;
  menuButton: Ref<HTMLButtonElement>;
}

/** The fixed header of narrow windows. */
export function NarrowHeader({ chrome, drawerOpen, onOpenDrawer, menuButton }: NarrowHeaderProps) {
  return (
    <header class={styles.narrowHeader}>
      <button
        ref={menuButton}
        type="button"
        class="icon-button"
        aria-label="Open navigation"
        aria-controls="sidebar"
        aria-expanded={drawerOpen}
        onClick={onOpenDrawer}
      >
        <Menu size={20} aria-hidden="true" />
      </button>
      <img class="brand-logo" src="/logo.png" width={28} height={28} alt="" />
      <span class="brand-name">Tavrel Agent</span>
      <div class={styles.headerEnd}>
        <a class={`icon-button ${styles.bell}`} href="#/feed" aria-label={chrome.bell.label}>
          <Bell size={20} aria-hidden="true" />
          {chrome.bell.badge && (
            <span class="bell-badge" aria-hidden="true">
              {chrome.bell.badge}
            </span>
          )}
        </a>
        {chrome.meter && <CompactUsageMeter meter={chrome.meter} />}
      </div>
    </header>
  );
}
