// The mod loader a modpack runs on, from its launcher kind in the state
// (the sync service's numbers; a missing kind is a plain game).
const loaderNames: Record<number, string> = { 0: "Vanilla", 1: "Forge", 2: "Fabric", 3: "NeoForge" };

// The loader's text key; undefined for a kind this page does not know.
export function loaderKey(kind: number | undefined): string | undefined {
  return loaderNames[kind ?? 0];
}
