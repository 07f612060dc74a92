// The settings panel's values as the native side keeps them, and the checks
// the panel shows before saving.

export interface PlayerSettings {
  language: string; // "" follows the system
  memoryMB: number;
  windowWidth: number; // 0 with windowHeight 0: the game decides
  windowHeight: number;
  joinServer: boolean;
}

// GetSettings' answer: the stored settings with the bounds and the version.
export interface SettingsReply extends PlayerSettings {
  lastModpack?: string;
  minMemoryMB: number;
  machineMemoryMB: number; // 0 when the machine does not say
  version: string;
}

// Memory past this share of the machine's leaves too little for the system.
const nearLimitShare = 0.75;

export function memoryNearLimit(memoryMB: number, machineMemoryMB: number): boolean {
  return machineMemoryMB > 0 && memoryMB > machineMemoryMB * nearLimitShare;
}

// The highest choice the memory control offers.
export function memoryCeiling(reply: SettingsReply): number {
  return reply.machineMemoryMB > 0 ? reply.machineMemoryMB : Math.max(reply.memoryMB, 16384);
}

// Why the panel cannot save `memoryMB`, as a text key with the bound in
// place of {mb}; null when the native side would take it.
export function memoryProblem(memoryMB: number, reply: SettingsReply): { key: string; mb: number } | null {
  if (memoryMB < reply.minMemoryMB) return { key: "memoryTooLow", mb: reply.minMemoryMB };
  if (reply.machineMemoryMB > 0 && memoryMB > reply.machineMemoryMB)
    return { key: "memoryTooHigh", mb: reply.machineMemoryMB };
  return null;
}

// Only the keys the native side stores.
export function settingsOf(values: PlayerSettings): PlayerSettings {
  const { language, memoryMB, windowWidth, windowHeight, joinServer } = values;
  return { language, memoryMB, windowWidth, windowHeight, joinServer };
}
