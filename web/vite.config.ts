import { defineConfig } from "vitest/config";
import preact from "@preact/preset-vite";

export default defineConfig({
  plugins: [preact()],
  base: "/",
  build: { assetsInlineLimit: 0, chunkSizeWarningLimit: 2048 },
  test: {
    environment: "jsdom",
    // A community of the tests' own; the build hands in the real addresses.
    env: {
      VITE_ORVANE_WEBSITE: "https://community.test",
      VITE_ORVANE_DISCORD: "https://chat.community.test/invite",
      VITE_ORVANE_TWITCH: "https://video.community.test/live",
      VITE_ORVANE_YOUTUBE: "https://clips.community.test/channel",
      VITE_ORVANE_HEAD_RENDER: "https://heads.community.test",
    },
  },
});
