// "Details" beside an error notice: the whole text the native side sent (its
// chain of causes, whatever form it takes) with a Copy button for reports.
import { useState } from "preact/hooks";
import { useServices } from "./context";

export function ErrorDetails({ text }: { text: string }) {
  const { t } = useServices();
  const [open, setOpen] = useState(false);
  const [copied, setCopied] = useState(false);
  if (!text) return null;
  const copy = () =>
    navigator.clipboard
      ?.writeText(text)
      .then(() => setCopied(true))
      .catch((error) => console.warn("not copied", error));
  return (
    <div class="errorDetails">
      <button type="button" class="errorDetailsToggle" aria-expanded={open} onClick={() => setOpen(!open)}>
        {t("Details")}
      </button>
      {open && (
        <div class="errorDetailsBody" role="region" aria-label={t("Details")}>
          <pre class="errorDetailsText">{text}</pre>
          <button type="button" class="errorDetailsCopy" onClick={copy}>
            {t(copied ? "Copied" : "Copy")}
          </button>
        </div>
      )}
    </div>
  );
}
