// Page-wide key handling. Only the web view's own shortcuts (reload, history,
// find, print, zoom, developer tools and the like) are cancelled at the body;
// Tab, Enter, Space, Escape and arrows keep their usual effect on the focused
// control. The page itself acts on Ctrl/Cmd+R (reload) and lets one screen at
// a time take keys (an overlay's Escape and Enter).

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

function isTextField(target: EventTarget | null): boolean {
  if (target instanceof HTMLTextAreaElement) return true;
  return target instanceof HTMLInputElement && !["checkbox", "radio", "button", "submit"].includes(target.type);
}

// Controls that answer Enter or Space themselves.
function isControl(target: EventTarget | null): boolean {
  return (
    target instanceof HTMLButtonElement ||
    target instanceof HTMLInputElement ||
    target instanceof HTMLSelectElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLAnchorElement
  );
}

// Editing keys a text field keeps with Ctrl/Cmd: copy, cut, paste, select all, undo, redo.
const editingLetters = new Set(["a", "c", "v", "x", "z", "y"]);

// The web view's own shortcuts, which the launcher never lets act.
export function isBrowserShortcut(event: KeyboardEvent): boolean {
  const key = event.key;
  if (/^F\d{1,2}$/.test(key) || key.startsWith("Browser")) return true;
  if (event.ctrlKey || event.metaKey) {
    return !(isTextField(event.target) && !event.altKey && editingLetters.has(key.toLowerCase()));
  }
  if (event.altKey) return true; // history (Alt+arrows, Alt+Home) and the menus
  // Backspace outside a text field goes back in some web views.
  return key === "Backspace" && !isTextField(event.target);
}

// Whether a key belongs to what the screen took: not when the focused
// control answers it itself.
function isForScreen(event: KeyboardEvent): boolean {
  if (event.key === "Escape") return true;
  if (event.key === "Enter" || event.key === " ") return !isControl(event.target);
  return !isTextField(event.target);
}

export function installKeySuppression(body: HTMLElement, reload: () => void): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    event.stopPropagation();
    if (isFocusMove(event)) return;
    if (isBrowserShortcut(event)) {
      event.preventDefault();
      if (!event.repeat && isReloadShortcut(event)) reload();
      return;
    }
    if (!event.repeat && isForScreen(event)) screenKeys?.(event);
  };
  body.addEventListener("keydown", onKeyDown);
  return () => body.removeEventListener("keydown", onKeyDown);
}
