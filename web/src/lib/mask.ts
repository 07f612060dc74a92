// Copies a state for the console with every access and refresh token
// replaced, so secrets never reach a log.
const secretKeys = new Set(["access_token", "refresh_token"]);

export const tokenMask = "***";

export function maskTokens<T>(value: T): T {
  if (Array.isArray(value)) return value.map((item) => maskTokens(item)) as T;
  if (value === null || typeof value !== "object") return value;
  const copy: Record<string, unknown> = {};
  for (const [key, item] of Object.entries(value as Record<string, unknown>)) {
    copy[key] = secretKeys.has(key) && typeof item === "string" && item !== "" ? tokenMask : maskTokens(item);
  }
  return copy as T;
}
