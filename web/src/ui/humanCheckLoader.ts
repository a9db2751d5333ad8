/** What the view uses of the reCAPTCHA service object. */
export interface HumanCheckService {
  render(container: HTMLElement, parameters: Record<string, unknown>): number;
  reset(widgetId?: number): void;
  ready(callback: () => void): void;
}

declare global {
  interface Window {
    grecaptcha?: Partial<HumanCheckService>;
  }
}

function serviceInPage(): HumanCheckService | null {
  const service = window.grecaptcha;
  return service && typeof service.render === "function" && typeof service.ready === "function"
    ? (service as HumanCheckService)
    : null;
}

function whenReady(service: HumanCheckService): Promise<HumanCheckService> {
  return new Promise((resolve) => service.ready(() => resolve(service)));
}

// One load for the life of the page: every widget shares it, and a failed load stays failed.
let loading: Promise<HumanCheckService> | null = null;

/** The reCAPTCHA service object, loading its script from `scriptUrl` on first use. */
export function loadHumanCheck(required: boolean, scriptUrl: string): Promise<HumanCheckService> {
  if (!required) return Promise.reject(new Error("Human verification is not required here"));
  if (loading) return loading;
  const present = serviceInPage();
  if (present) {
    loading = whenReady(present);
    return loading;
  }
  loading = new Promise((resolve, reject) => {
    const script = document.createElement("script");
    script.src = scriptUrl;
    script.async = true;
    script.defer = true;
    script.onload = () => {
      const service = serviceInPage();
      if (service) void whenReady(service).then(resolve);
      else reject(new Error("reCAPTCHA failed to initialise"));
    };
    script.onerror = () => reject(new Error("Could not load reCAPTCHA"));
    document.head.append(script);
  });
  return loading;
}
