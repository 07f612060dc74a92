// Page-wide link handling: the page never navigates through an anchor;
// outside web addresses open in the system browser.

export function opensInSystemBrowser(address: string): boolean {
  return (
    (address.startsWith("http://") || address.startsWith("https://")) && !address.startsWith("http://localhost")
  );
}

export function findAnchor(target: EventTarget | null): HTMLAnchorElement | null {
  if (!(target instanceof Element)) {
    // A click can land on a text node inside an anchor.
    const parent = (target as Node | null)?.parentElement ?? null;
    return parent ? findAnchor(parent) : null;
  }
  return target.closest("a");
}

export function installLinkInterception(body: HTMLElement, openURL: (address: string) => unknown): () => void {
  const onClick = (event: MouseEvent) => {
    const anchor = findAnchor(event.target);
    if (!anchor) return;
    event.preventDefault();
    const address = anchor.href;
    if (opensInSystemBrowser(address)) openURL(address);
  };
  body.addEventListener("click", onClick);
  return () => body.removeEventListener("click", onClick);
}
