import "./viewDom";
import assert from "node:assert/strict";
import { test } from "node:test";
import { ImportIndicator } from "../src/frame/ImportIndicator";
import { mount, texts } from "./viewDom";
import importStyles from "../src/frame/ImportIndicator.module.css";

test("the frame shows the chat's running import and hides it once it ends", () => {
  const frame = mount(<ImportIndicator />, { "chat.import": { text: "Importing... 21 of 300 rows" } });
  assert.deepEqual(texts(frame.root, `.${importStyles.frameImport}[role=status]`), ["Importing... 21 of 300 rows"]);
  frame.set("chat.import", null);
  assert.equal(frame.root.querySelector(`.${importStyles.frameImport}`), null);
  frame.unmount();
});
