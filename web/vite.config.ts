import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";

export default defineConfig({
  plugins: [preact()],
  base: "/",
  build: { assetsInlineLimit: 0, chunkSizeWarningLimit: 2048 },
  test: { environment: "jsdom" },
});
