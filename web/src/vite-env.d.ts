/// <reference types="vite/client" />

interface ImportMetaEnv {
  readonly VITE_ORVANE_WEBSITE?: string;
  readonly VITE_ORVANE_DISCORD?: string;
  readonly VITE_ORVANE_TWITCH?: string;
  readonly VITE_ORVANE_YOUTUBE?: string;
  readonly VITE_ORVANE_HEAD_RENDER?: string;
}
