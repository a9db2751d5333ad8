// What the view benches share: the view's work on the state messages it takes, recorded inside
// the page, and the median and spread of a figure.

/**
 * Records in `window.__viewWork`, for each state message of a slice matching `slices` (a regular
 * expression's source, e.g. "page\\.reports"), its task (from the message event to the next task)
 * and the frame after it (from its animation-frame callbacks to the next task), with its arrival
 * time and size; with `keys`, also each key's own task (from the keydown to the next task).
 */
export async function recordViewWork(context, { slices, keys = false }) {
  await context.addInitScript(
    ({ slices, keys }) => {
      const work = (window.__viewWork = []);
      const pattern = new RegExp(`"slice":"(${slices})"`);
      const afterThisTask = (done) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(performance.now());
        channel.port2.postMessage(0);
      };
      const Native = window.WebSocket;
      window.WebSocket = class extends Native {
        constructor(...args) {
          super(...args);
          this.addEventListener("message", (message) => {
            if (typeof message.data !== "string" || !pattern.test(message.data.slice(0, 80))) return;
            const start = performance.now();
            afterThisTask((end) => {
              const record = { at: start, bytes: message.data.length, task: end - start, frame: 0 };
              work.push(record);
              requestAnimationFrame(() => {
                const frame = performance.now();
                setTimeout(() => (record.frame = performance.now() - frame), 0);
              });
            });
          });
        }
      };
      if (!keys) return;
      document.addEventListener(
        "keydown",
        () => {
          const start = performance.now();
          afterThisTask((end) => work.push({ at: start, bytes: 0, task: end - start, frame: 0 }));
        },
        { capture: true },
      );
    },
    { slices, keys },
  );
}

/** "median …, min …, max … (n runs)" of samples in ms. */
export function spread(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const f = (ms) => ms.toFixed(1);
  return `median ${f(median)} ms, min ${f(sorted[0])} ms, max ${f(sorted[sorted.length - 1])} ms (${sorted.length} runs)`;
}
