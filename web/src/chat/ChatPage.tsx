import { RotateCcw } from "lucide-preact";
import { useCallback, useEffect, useRef } from "preact/hooks";
import { useSlice } from "../ui/ViewContext";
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

function InteractionArea({ interaction }: { interaction: NonNullable<ChatPageState["cards"]["interaction"]> }) {
  if (!interaction.form) return <InteractionCard card={interaction} />;
  // A new setup request starts a new form: typed values belong to the request they were typed for.
  return <SecureIntegrationForm key={`${interaction.title}\n${interaction.intro}`} form={interaction} />;
}

/** Draws the "page.chat" slice, with the "chat.messages" and "chat.live" slices in its conversation area. */
export function ChatPage() {
  const page = useSlice<ChatPageState>("page.chat");
  const intent = useChatIntent();
  const end = useRef<HTMLDivElement>(null);
  const scrollToEnd = useCallback(() => end.current?.scrollIntoView({ behavior: "smooth", block: "end" }), []);
  const cards = page?.cards;
  // A card that appears (often a moment after the message that brought it) is scrolled into view too.
  useEffect(scrollToEnd, [Boolean(cards?.decision), Boolean(cards?.importChoice), Boolean(cards?.interaction)]);
  if (!page || !cards) return null;
  return (
    <div class="chat-page">
      <ChatHeader header={page.header} />
      {page.notice && <NoticeBanner notice={page.notice} />}
      <div class="chat-scroll">
        {page.empty ? (
          <EmptyChat empty={page.empty} />
        ) : (
          <div class="chat-column conversation-list">
            <MessageList onChange={scrollToEnd} />
            {cards.decision && <DecisionCard card={cards.decision} />}
            {cards.importChoice && <ImportChoiceCard card={cards.importChoice} />}
            {cards.interaction && <InteractionArea interaction={cards.interaction} />}
            <LiveArea onChange={scrollToEnd} />
            {cards.regenerate && (
              <button type="button" class="button small regenerate" onClick={() => intent("regenerate")}>
                <RotateCcw size={14} aria-hidden="true" />
                Regenerate
              </button>
            )}
            <div ref={end} class="chat-end" />
          </div>
        )}
      </div>
      <Composer composer={page.composer} />
      <DropOverlay />
    </div>
  );
}
