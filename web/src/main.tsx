import { render } from "preact";
import { useEffect, useState } from "preact/hooks";
import { call, runtime } from "./bridge";

type StateObject = { component?: string; [key: string]: unknown };

function App() {
  const [state, setState] = useState<StateObject | null>(null);
  useEffect(() => {
    let running = true;
    (async () => {
      while (running) setState(await call<StateObject>("State"));
    })().catch((e) => runtime.logWarning(String(e?.message ?? e)));
    call("JSReady")
      .then(() => call("SelfUpdate").catch((e) => runtime.logError(String(e?.message ?? e))))
      .catch((e) => runtime.logFatal(String(e?.message ?? e)));
    return () => {
      running = false;
    };
  }, []);
  return (
    <main>
      <h1 id="component">{state?.component ?? "…"}</h1>
      <pre id="state">{JSON.stringify(state, null, 2)}</pre>
    </main>
  );
}

const root = document.getElementById("root");
if (!root) throw new Error("container 'root' not found");
render(<App />, root);
