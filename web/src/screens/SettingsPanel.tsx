// The settings panel in the overlay layer, opened by the gear: language, the
// game's memory and window size, joining the server on Play, the folders,
// verifying every file, signing out and the launcher's version. Changes are
// kept only when saved; Escape or Close leaves without them. The panel says
// itself what it refuses, in the page's language, rather than the web view.
import { useEffect, useState } from "preact/hooks";
import { errorText } from "../bridge";
import { ErrorDetails } from "./ErrorDetails";
import { takeKeys } from "../lib/keys";
import {
  memoryCeiling,
  memoryNearLimit,
  memoryProblem,
  settingsOf,
  type PlayerSettings,
  type SettingsReply,
} from "../lib/settings";
import { act, useServices } from "./context";

const languageChoices = [
  { code: "", label: "System language" },
  { code: "en", label: "English" },
  { code: "ru", label: "Русский" },
  { code: "ua", label: "Українська" },
];

const wholeNumber = (text: string) => (text.trim() === "" ? 0 : Math.trunc(Number(text)));

export function SettingsPanel({ onClose, hasModpack }: { onClose: () => void; hasModpack: boolean }) {
  const { app, t, setLanguage } = useServices();
  const [reply, setReply] = useState<SettingsReply | null>(null);
  const [values, setValues] = useState<PlayerSettings | null>(null);
  // What went wrong, in the page's words, and the native side's text for Details.
  const [problem, setProblem] = useState<{ message: string; details: string } | null>(null);

  useEffect(() => {
    app
      .GetSettings()
      .then((got) => {
        setReply(got);
        setValues(settingsOf(got));
      })
      .catch((error) => setProblem({ message: t("settingsNotLoaded"), details: errorText(error) }));
  }, []);
  useEffect(
    () =>
      takeKeys((event) => {
        if (event.key === "Escape") onClose();
      }),
    [onClose],
  );

  const change = (part: Partial<PlayerSettings>) => setValues((old) => (old ? { ...old, ...part } : old));
  const save = async (event: Event) => {
    event.preventDefault();
    if (!values || !reply) return;
    const memory = memoryProblem(values.memoryMB, reply);
    if (memory) {
      setProblem({ message: t(memory.key).replace("{mb}", String(memory.mb)), details: "" });
      return;
    }
    try {
      const saved = await app.SaveSettings(settingsOf(values));
      setReply(saved);
      setValues(settingsOf(saved));
      setProblem(null);
      setLanguage(saved.language);
    } catch (error) {
      setProblem({ message: t("settingsNotSaved"), details: errorText(error) });
    }
  };

  return (
    <div id="settingsContent" role="dialog" aria-modal="true" aria-labelledby="settingsHeader">
      <form id="settingsForm" noValidate onSubmit={save}>
      <h2 id="settingsHeader">{t("Settings")}</h2>
      {reply && values && (
        <div id="settingsFields">
          <label class="settingsRow">
            <span>{t("Language")}</span>
            <select
              id="settingsLanguage"
              value={values.language}
              onChange={(event) => change({ language: event.currentTarget.value })}
            >
              {languageChoices.map((choice) => (
                <option key={choice.code} value={choice.code}>
                  {choice.code === "" ? t(choice.label) : choice.label}
                </option>
              ))}
            </select>
          </label>
          <label class="settingsRow">
            <span>{t("Memory for the game (MB)")}</span>
            <input
              id="settingsMemory"
              type="number"
              min={reply.minMemoryMB}
              max={memoryCeiling(reply)}
              step={1}
              value={values.memoryMB}
              onInput={(event) => change({ memoryMB: wholeNumber(event.currentTarget.value) })}
            />
          </label>
          {memoryNearLimit(values.memoryMB, reply.machineMemoryMB) && (
            <div id="settingsMemoryWarning" class="settingsWarning" role="status">
              {t("Close to this computer's memory")} ({reply.machineMemoryMB} MB)
            </div>
          )}
          <div class="settingsRow">
            <span id="settingsWindowLabel">{t("Game window size")}</span>
            <span class="settingsPair">
              <input
                id="settingsWindowWidth"
                type="number"
                min={0}
                aria-label={t("Width")}
                placeholder={t("Width")}
                value={values.windowWidth || ""}
                onInput={(event) => change({ windowWidth: wholeNumber(event.currentTarget.value) })}
              />
              ×
              <input
                id="settingsWindowHeight"
                type="number"
                min={0}
                aria-label={t("Height")}
                placeholder={t("Height")}
                value={values.windowHeight || ""}
                onInput={(event) => change({ windowHeight: wholeNumber(event.currentTarget.value) })}
              />
            </span>
          </div>
          <label class="settingsRow settingsCheck">
            <input
              id="settingsJoinServer"
              type="checkbox"
              checked={values.joinServer}
              onChange={(event) => change({ joinServer: event.currentTarget.checked })}
            />
            <span>{t("Join the server on Play")}</span>
          </label>
          <div class="settingsActions">
            <button
              type="button"
              id="settingsVerify"
              class="btn btn-orvane btn-transp"
              disabled={!hasModpack}
              onClick={() => act(app.VerifyAllFiles())}
            >
              {t("Verify every file")}
            </button>
            <button
              type="button"
              id="settingsGameFolder"
              class="btn btn-orvane btn-transp"
              disabled={!hasModpack}
              onClick={() => act(app.OpenGameFolder())}
            >
              {t("Open game folder")}
            </button>
            <button
              type="button"
              id="settingsLogsFolder"
              class="btn btn-orvane btn-transp"
              onClick={() => act(app.OpenLogsFolder())}
            >
              {t("Open logs folder")}
            </button>
            <button
              type="button"
              id="settingsSignOut"
              class="btn btn-orvane btn-transp"
              onClick={() => act(app.SignOut())}
            >
              {t("Sign out")}
            </button>
          </div>
          <div id="settingsVersion">
            {t("Launcher version")} {reply.version}
          </div>
        </div>
      )}
      {problem && (
        <div id="settingsProblem" class="settingsWarning" role="alert">
          <div id="settingsProblemMessage">{problem.message}</div>
          <ErrorDetails text={problem.details} />
        </div>
      )}
      <div id="settingsButtons">
        <button type="button" id="settingsClose" class="btn btn-orvane btn-transp" onClick={onClose}>
          {t("Close")}
        </button>
        <button type="submit" id="settingsSave" class="btn btn-orvane btn-invert" disabled={!values}>
          {t("Save")}
        </button>
      </div>
      </form>
    </div>
  );
}
