#!/usr/bin/env python3
"""An account with a 1,000-message conversation and one more, in the desktop window: against a
sandbox that seeded both, signs the demo account in, opens the long conversation and sees its last
message drawn and a file dropped meanwhile staged (the core asks the view for it), then asks a
question in the short one while the page must stay answered, and opens the long one again."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_sign_in import (COMPOSER_SHOWN, IN_FRAME, ask_and_watch_the_answer, sandbox_control,  # noqa: E402
                             demo_sandbox, sign_in, slow_the_agent, unlock_keyring)
from desktop_smoke import expect, run_desktop_test, wait_for, window  # noqa: E402
from desktop_transport import STAGED  # noqa: E402

LONG_DRAWN = "return document.body.innerText.includes('Answer 500:')"
SHORT_DRAWN = "const text = document.body.innerText; return text.includes('Answer 1:') && !text.includes('Answer 2:')"


def seed_conversations(exports):
    """The long conversation (500 questions with their answers) and a short one; their ids."""
    long = sandbox_control(exports, "conversation", {"email": "demo@tavrel.test", "name": "A thousand messages",
                                                     "exchanges": 500})["id"]
    short = sandbox_control(exports, "conversation", {"email": "demo@tavrel.test", "name": "One more",
                                                      "exchanges": 1})["id"]
    return long, short


def open_conversation(driver, conversation_id):
    driver.run("window.location.hash = arguments[0]", f"#/c/{conversation_id}")


def inside(args):
    unlock_keyring()
    with demo_sandbox(args.sandbox) as (exports, _):
        long, short = seed_conversations(exports)
        with window(args.artifacts, "large-conversation", args.binary) as driver:
            sign_in(driver)
            wait_for("the frame after signing in", lambda: driver.run(IN_FRAME), limit=30)
            wait_for("the composer", lambda: driver.run(COMPOSER_SHOWN))
            # A file dropped as the long conversation opens: the core asks the view for it while the
            # large state goes out, and the view's answer must get through.
            driver.run("""
                window.location.hash = arguments[0];
                const dropped = new DataTransfer();
                dropped.items.add(new File(['region,sales\\nNorth,12\\n'], 'numbers.csv', { type: 'text/csv' }));
                const target = document.querySelector('textarea[aria-label=Message]');
                for (const type of ['dragenter', 'dragover', 'drop'])
                  target.dispatchEvent(new DragEvent(type, { dataTransfer: dropped, bubbles: true, cancelable: true }));""",
                       f"#/c/{long}")
            wait_for("the last of the thousand messages", lambda: driver.run(LONG_DRAWN), limit=60)
            wait_for("the dropped file to be staged", lambda: driver.run(STAGED) == ["numbers.csv"], limit=60)
            expect(True, "the long conversation opens in the window, its last message drawn, and a file dropped "
                         "meanwhile is staged")
            driver.run("document.querySelector('button[aria-label=\"Remove numbers.csv\"]').click()")
            wait_for("the staged file to be removed", lambda: driver.run(STAGED) == [])
            # While the long conversation is drawn, the other one opens and a question is answered in it.
            open_conversation(driver, short)
            wait_for("the short conversation", lambda: driver.run(SHORT_DRAWN), limit=30)
            slow_the_agent(exports)
            ask_and_watch_the_answer(driver, args.artifacts, shot="desktop-large-conversation-streaming.png")
            expect(True, "a question is answered in the other conversation")
            open_conversation(driver, long)
            wait_for("the long conversation again", lambda: driver.run(LONG_DRAWN), limit=60)
            expect(True, "the long conversation opens again")
    return 0


if __name__ == "__main__":
    sys.exit(run_desktop_test(__file__, inside, with_sandbox=True))
