// Whether the page is shown in a browser's app window (the launcher's
// Chromium or Edge window), which draws its own native title bar.
export function inAppWindow(): boolean {
  return new URLSearchParams(window.location.search).get("window") === "app";
}
