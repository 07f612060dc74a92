// Page-wide key handling. Every key-down is cancelled at the body so the web
// view's own shortcuts (find, print, navigation, zoom) never act, but for Tab,
// which only moves the focus (the account's controls are reached that way);
// the page itself acts on Ctrl/Cmd+R (reload) and lets one screen at a time
// take keys (the modpack selector's Escape and Enter).

export type KeyAction = (event: KeyboardEvent) => void;

let screenKeys: KeyAction | null = null;

// Returns the function that removes the handler again.
export function takeKeys(action: KeyAction): () => void {
  screenKeys = action;
  return () => {
    if (screenKeys === action) screenKeys = null;
  };
}

export function isReloadShortcut(event: KeyboardEvent): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "r";
}

export function isFocusMove(event: KeyboardEvent): boolean {
  return event.key === "Tab" && !event.ctrlKey && !event.metaKey && !event.altKey;
}

export function installKeySuppression(body: HTMLElement, reload: () => void): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    console.log("keydown", event);
    event.stopPropagation();
    if (isFocusMove(event)) return;
    event.preventDefault();
    if (event.repeat) return;
    if (isReloadShortcut(event)) {
      console.log("RELOAD");
      reload();
      return;
    }
    screenKeys?.(event);
  };
  body.addEventListener("keydown", onKeyDown);
  return () => body.removeEventListener("keydown", onKeyDown);
}
