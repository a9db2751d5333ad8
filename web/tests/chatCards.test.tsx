import "./viewDom";
import assert from "node:assert/strict";
import { test } from "node:test";
import { ChatPage } from "../src/pages/chat/ChatPage";
import type { ChatPageState } from "../src/pages/chat/ChatStates";
import { decisionCard, importChoice, pageState, secureForm } from "./chatFixtures";
import { click, mount, texts, type } from "./viewDom";
import chatStyles from "../src/pages/chat/ChatPage.module.css";

function withCards(cards: Partial<ChatPageState["cards"]>): ChatPageState {
  return pageState({ cards: { decision: null, importChoice: null, interaction: null, regenerate: false, ...cards } });
}

const credentialValues = {
  name: "Sales API",
  dataUrl: "https://sales.example/api/orders",
  clientId: "leaked-client-id",
  clientSecret: "leaked-secret",
  apiKey: "leaked-key",
  username: "leaked-user",
  password: "leaked-password",
};

test("the secure form never fills in a credential, masks secrets and keeps them from autofill", () => {
  const chat = mount(<ChatPage />, { "page.chat": withCards({ interaction: secureForm(credentialValues) }) });
  const input = (name: string) => chat.root.querySelector<HTMLInputElement>(`[name=${name}]`);
  assert.equal(input("name")?.value, "Sales API");
  assert.equal(input("dataUrl")?.value, "https://sales.example/api/orders");
  for (const [name, kind, autocomplete] of [
    ["clientId", "text", "off"],
    ["clientSecret", "password", "new-password"],
    ["apiKey", "password", "new-password"],
  ] as const) {
    assert.equal(input(name)?.value, "", name);
    assert.equal(input(name)?.getAttribute("type"), kind, name);
    assert.equal(input(name)?.getAttribute("autocomplete"), autocomplete, name);
  }
  assert.equal(input("username"), null, "password-grant fields are hidden with client credentials");

  const grant = chat.root.querySelector<HTMLSelectElement>("select[name=grantType]");
  chat.act(() => {
    if (!grant) return;
    grant.value = "password";
    grant.dispatchEvent(new Event("change", { bubbles: true }));
  });
  assert.equal(input("clientSecret"), null);
  assert.equal(input("username")?.value, "");
  assert.equal(input("password")?.value, "");
  assert.equal(input("password")?.getAttribute("type"), "password");
  assert.equal(input("password")?.getAttribute("autocomplete"), "new-password");
  assert.ok(!chat.root.innerHTML.includes("leaked"), "no credential the request carried is anywhere on screen");
  chat.unmount();
});

test("Save securely waits for the name and the endpoint, then hands the typed values to the core", () => {
  const chat = mount(<ChatPage />, { "page.chat": withCards({ interaction: secureForm() }) });
  const save = () => chat.root.querySelector<HTMLButtonElement>(`.${chatStyles.secureActions} button`);
  const input = (name: string) => chat.root.querySelector(`[name=${name}]`);
  assert.equal(save()?.textContent, "Save securely");
  assert.equal(save()?.disabled, true);
  type(input("name"), "Sales API");
  type(input("dataUrl"), "   ");
  assert.equal(save()?.disabled, true, "a blank endpoint keeps it disabled");
  type(input("dataUrl"), "https://sales.example/api/orders");
  type(input("clientSecret"), "s3cret");
  assert.equal(save()?.disabled, false);
  click(save());
  assert.deepEqual(chat.intents, [
    {
      page: "chat",
      name: "saveIntegration",
      args: {
        values: {
          name: "Sales API",
          dataUrl: "https://sales.example/api/orders",
          grantType: "client_credentials",
          clientId: "",
          clientSecret: "s3cret",
          apiKey: "",
          username: "",
          password: "",
          scope: "",
        },
      },
    },
  ]);

  // The core's answer (saving, then an error) keeps what was typed; the button shows the spinner meanwhile.
  chat.set("page.chat", withCards({ interaction: secureForm({}, { saving: true }) }));
  assert.equal(save()?.disabled, true);
  assert.ok(save()?.querySelector(".spin"));
  chat.set("page.chat", withCards({ interaction: secureForm({}, { error: "Could not save integration configuration" }) }));
  assert.deepEqual(texts(chat.root, `.${chatStyles.secureError}`), ["Could not save integration configuration"]);
  assert.equal((input("clientSecret") as HTMLInputElement).value, "s3cret");

  // Another setup request starts a fresh form.
  chat.set("page.chat", withCards({ interaction: secureForm({}, { intro: "Connect the stock API." }) }));
  assert.equal((input("clientSecret") as HTMLInputElement).value, "");
  chat.unmount();
});

test("the decision card highlights the suggested option, keeps cancel neutral and is dismissed by its own button", () => {
  const card = decisionCard({
    options: [
      { id: "confirm:cancel", label: "Cancel", description: "", suggested: false, cancel: true },
      { id: "import:data", label: "Import as data", description: "Queryable", suggested: false, cancel: false },
    ],
  });
  const chat = mount(<ChatPage />, { "page.chat": withCards({ decision: card }) });
  assert.deepEqual(texts(chat.root, `.${chatStyles.decisionHeading}`), ["Needs your decision"]);
  assert.ok(chat.root.querySelector(`.${chatStyles.decisionHead} .lucide-circle-question-mark, .${chatStyles.decisionHead} .lucide-circle-help`));
  assert.deepEqual(
    Array.from(chat.root.querySelectorAll(`.${chatStyles.decisionOption}`), (option) => option.className),
    [`${chatStyles.decisionOption} ${chatStyles.cancel}`, chatStyles.decisionOption],
  );
  const dismiss = chat.root.querySelector('button[aria-label="Dismiss decision"]');
  assert.equal(dismiss?.getAttribute("title"), "Dismiss");
  click(chat.root.querySelectorAll(`.${chatStyles.decisionOption}`)[1] ?? null);
  click(dismiss);
  assert.deepEqual(
    chat.intents.map(({ name, args }) => [name, args]),
    [
      ["decide", { id: "import:data", label: "Import as data" }],
      ["dismissDecision", {}],
    ],
  );
  chat.set("page.chat", withCards({ decision: { ...card, disabled: true } }));
  assert.ok(Array.from(chat.root.querySelectorAll<HTMLButtonElement>(`.${chatStyles.decisionOption}`)).every((option) => option.disabled));
  chat.unmount();
});

test("the import card's choices, Import and asking without saving go to the core", () => {
  const chat = mount(<ChatPage />, { "page.chat": withCards({ importChoice: importChoice() }) });
  const boxes = () => Array.from(chat.root.querySelectorAll<HTMLInputElement>(`.${chatStyles.importChoice} input`));
  assert.deepEqual(texts(chat.root, `.${chatStyles.importChoice}`), ["Analytics (queryable)", "Include in AI Feed", "AI Knowledge"]);
  click(boxes()[1] ?? null);
  click(chat.root.querySelector(".import-card .button.primary"));
  click(
    Array.from(chat.root.querySelectorAll(".import-card button")).find(
      (button) => button.textContent === "Ask about it without saving",
    ) ?? null,
  );
  click(chat.root.querySelector('button[aria-label="Remove orders.csv"]'));
  assert.deepEqual(
    chat.intents.map(({ name, args }) => [name, args]),
    [
      ["importToggle", { choice: "feed", value: true }],
      ["import", {}],
      ["askWithoutSaving", {}],
      ["importRemoveFile", { index: 0 }],
    ],
  );

  chat.set("page.chat", withCards({ importChoice: importChoice({ showDataChoices: false, knowledge: true }) }));
  assert.deepEqual(texts(chat.root, `.${chatStyles.importChoice}`), ["AI Knowledge"]);
  chat.set(
    "page.chat",
    withCards({
      importChoice: importChoice({ busy: true, importLabel: "Importing...", importDisabled: true, progress: "120 of 300 rows" }),
    }),
  );
  const importButton = chat.root.querySelector<HTMLButtonElement>(".import-card .button.primary");
  assert.equal(importButton?.textContent, "Importing...");
  assert.ok(importButton?.disabled && importButton.querySelector(".spin"));
  assert.deepEqual(texts(chat.root, `.${chatStyles.importProgress}`), ["120 of 300 rows"]);
  // A running import can always be stopped.
  const before = chat.intents.length;
  click(
    Array.from(chat.root.querySelectorAll(".import-card button")).find(
      (button) => button.textContent === "Cancel import",
    ) ?? null,
  );
  assert.deepEqual(chat.intents.slice(before), [{ page: "chat", name: "importCancel", args: {} }]);
  chat.unmount();
});

test("an interaction option is sent as the option's text", () => {
  const chat = mount(<ChatPage />, {
    "page.chat": withCards({
      interaction: { form: false, title: "A quick question", question: "Which region?", options: ["North", "South"] },
    }),
  });
  click(Array.from(chat.root.querySelectorAll(".interaction-card button"))[1] ?? null);
  assert.deepEqual(chat.intents, [{ page: "chat", name: "interactionOption", args: { text: "South" } }]);
  chat.unmount();
});
