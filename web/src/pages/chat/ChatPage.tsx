import { ArrowDown, RotateCcw } from "lucide-preact";
import { useEffect } from "preact/hooks";
import { useSlice } from "../../ui/ViewContext";
import { ChatHeader } from "./ChatHeader";
import type { ChatPageState } from "./ChatStates";
import { Composer } from "./Composer";
import { DecisionCard } from "./DecisionCard";
import { DropOverlay } from "./DropOverlay";
import { EmptyChat } from "./EmptyChat";
import { ImportChoiceCard } from "./ImportChoiceCard";
import { InteractionCard } from "./InteractionCard";
import { LiveArea } from "./LiveArea";
import { MessageList } from "./MessageList";
import { NoticeBanner } from "./NoticeBanner";
import { SecureIntegrationForm } from "./SecureIntegrationForm";
import { useChatIntent } from "./useChatIntent";
import { useFollowScroll } from "./useFollowScroll";
import styles from "./ChatPage.module.css";
import { texts } from "../../ui/texts";

function InteractionArea({ interaction }: { interaction: NonNullable<ChatPageState["cards"]["interaction"]> }) {
  if (!interaction.form) return <InteractionCard card={interaction} />;
  // A new setup request starts a new form: typed values belong to the request they were typed for.
  return <SecureIntegrationForm key={`${interaction.title}\n${interaction.intro}`} form={interaction} />;
}

/** Draws the "page.chat" slice, with the "chat.messages" and "chat.live" slices in its conversation area. */
export function ChatPage() {
  const page = useSlice("page.chat");
  const intent = useChatIntent();
  const { scroller, content, behind, follow, jumpToLatest, onScroll } = useFollowScroll();
  const cards = page?.cards;
  // A card or the Regenerate button that appears (often a moment after the message that brought
  // it) is followed too.
  useEffect(follow, [
    Boolean(cards?.decision),
    Boolean(cards?.importChoice),
    Boolean(cards?.interaction),
    Boolean(cards?.regenerate),
  ]);
  // The reader's own send brings them back to the latest.
  const busy = page?.composer.busy ?? false;
  useEffect(() => {
    if (busy) jumpToLatest();
  }, [busy]);
  if (!page || !cards) return null;
  return (
    <div class="chat-page">
      <ChatHeader header={page.header} />
      {page.notice && <NoticeBanner notice={page.notice} />}
      <div class="chat-scroll" ref={scroller} onScroll={onScroll}>
        {page.empty ? (
          <EmptyChat empty={page.empty} />
        ) : (
          <div class={`conversation-list ${styles.chatColumn}`} ref={content}>
            <MessageList onChange={follow} />
            {cards.decision && <DecisionCard card={cards.decision} />}
            {cards.importChoice && <ImportChoiceCard card={cards.importChoice} />}
            {cards.interaction && <InteractionArea interaction={cards.interaction} />}
            <LiveArea onChange={follow} />
            {cards.regenerate && (
              <button type="button" class={`button ${styles.small} ${styles.regenerate}`} onClick={() => intent("regenerate")}>
                <RotateCcw size={14} aria-hidden="true" />
                {texts.chatPage.regenerate}
              </button>
            )}
          </div>
        )}
      </div>
      {behind && !page.empty && (
        <div class={styles.chatJump}>
          <button type="button" class={`button jump-latest ${styles.small}`} onClick={jumpToLatest}>
            <ArrowDown size={14} aria-hidden="true" />
            {texts.chatPage.jumpToLatest}
          </button>
        </div>
      )}
      <Composer composer={page.composer} />
      <DropOverlay />
    </div>
  );
}
