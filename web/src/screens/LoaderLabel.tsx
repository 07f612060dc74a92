// The mod loader of a modpack as a small label; nothing for a kind the page
// does not know.
import { loaderKey } from "../lib/loader";
import { useServices } from "./context";

export function LoaderLabel({ kind, class: className }: { kind?: number; class: string }) {
  const { t } = useServices();
  const key = loaderKey(kind);
  if (!key) return null;
  return (
    <span class={className} title={t("Loader")}>
      {t(key)}
    </span>
  );
}
