// The page's root: it keeps the one State call outstanding, draws the screen
// the latest state names inside an error boundary, and redraws every screen
// when the language changes.
import { useEffect, useMemo, useState } from "preact/hooks";
import { runStateLoop } from "../lib/state_loop";
import { Services, type PageServices } from "./context";
import { ErrorBoundary } from "./ErrorBoundary";
import { envOf, isScreen, Screen, type ScreenState } from "./table";

interface Props {
  services: PageServices;
  fetchState: () => Promise<unknown>;
  // Shows the page in another language ("" follows the system); settles once it does.
  changeLanguage: (code: string) => Promise<void>;
  // The first State call is out: a state published now reaches this page.
  onStarted: () => void;
  // A State call failed: the loop is over and the last screen stays.
  onLoopEnd: (failure: unknown) => void;
}

export function Root({ services, fetchState, changeLanguage, onStarted, onLoopEnd }: Props) {
  const [state, setState] = useState<ScreenState | null>(null);
  const [language, setLanguage] = useState(0);

  useEffect(() => {
    // The loop makes its first State call before it first waits.
    runStateLoop<ScreenState>({ fetchState, isScreen, draw: setState }).catch(onLoopEnd);
    onStarted();
  }, []);

  // A new value after each change of language, so every screen reads the new texts.
  const provided = useMemo<PageServices>(
    () => ({ ...services, setLanguage: (code) => changeLanguage(code).finally(() => setLanguage((n) => n + 1)) }),
    [services, language],
  );
  return (
    <Services.Provider value={provided}>
      <ErrorBoundary shown={state} env={envOf(state)} signedIn={state?.component === "LoggedIn"}>
        <Screen state={state} />
      </ErrorBoundary>
    </Services.Provider>
  );
}
