# Build-time configuration of the client. Each value can be overridden at run time by an
# environment variable of the same name. The defaults point at tavrel-sandbox on its default port.
set(TAVREL_SANDBOX_DEFAULT_PORT 47443 CACHE STRING "Default port of tavrel-sandbox")
set(_sandbox "https://127.0.0.1:${TAVREL_SANDBOX_DEFAULT_PORT}")
set(TAVREL_API_URL "${_sandbox}/api" CACHE STRING "Tavrel API base URL (path /api)")
set(TAVREL_APPWRITE_ENDPOINT "${_sandbox}/v1" CACHE STRING "Appwrite endpoint (path /v1)")
set(TAVREL_APPWRITE_PROJECT "5f1a2b3c4d5e6f708192" CACHE STRING "Appwrite project id")
set(TAVREL_APPWRITE_DATABASE "a1b2c3d4e5f60718293a" CACHE STRING "Appwrite database id")
set(TAVREL_PORTAL_URL "${_sandbox}/portal" CACHE STRING "Web portal address")
set(TAVREL_RECAPTCHA_SITE_KEY "sandbox-site-key" CACHE STRING "reCAPTCHA site key")
set(TAVREL_RECAPTCHA_SCRIPT_URL "https://www.google.com/recaptcha/api.js?render=explicit" CACHE STRING
    "Address of the reCAPTCHA explicit-render script")
set(TAVREL_DESKTOP_MARKER "tavrel-desktop" CACHE STRING "Human-check token sent by the desktop app")
set(TAVREL_EXTRA_CA_FILE "" CACHE STRING "Extra trusted CA file (PEM), e.g. the sandbox's")

set(TAVREL_CONFIG_KEYS
    TAVREL_API_URL TAVREL_APPWRITE_ENDPOINT TAVREL_APPWRITE_PROJECT TAVREL_APPWRITE_DATABASE
    TAVREL_PORTAL_URL TAVREL_RECAPTCHA_SITE_KEY TAVREL_RECAPTCHA_SCRIPT_URL TAVREL_DESKTOP_MARKER
    TAVREL_EXTRA_CA_FILE)
