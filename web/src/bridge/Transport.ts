/** What a transport reports to the bridge. */
export interface TransportEvents {
  /** The link to the core is (again) up: the view introduces itself anew. */
  open(): void;
  message(jsonText: string): void;
  /** The link dropped; messages sent until the next open are lost. */
  down(): void;
}

/** Carries the bridge's JSON texts between the view and the core. */
export interface Transport {
  start(events: TransportEvents): void;
  send(jsonText: string): void;
}
