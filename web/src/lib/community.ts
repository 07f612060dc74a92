// The community's addresses. Builds can set them through VITE_ORVANE_*
// variables; the defaults are the community's public ones.
const env = import.meta.env;

const trim = (address: string) => address.replace(/\/+$/, "");

export const community = {
  website: trim(env.VITE_ORVANE_WEBSITE ?? "https://orvane.example"),
  discord: env.VITE_ORVANE_DISCORD ?? "https://discord.gg/orvane",
  twitch: env.VITE_ORVANE_TWITCH ?? "https://www.twitch.tv/orvane",
  youtube: env.VITE_ORVANE_YOUTUBE ?? "https://www.youtube.com/@orvane",
  headRender: trim(env.VITE_ORVANE_HEAD_RENDER ?? "https://crafatar.com"),
};

export const userPage = (name: string) => `${community.website}/user/${encodeURIComponent(name)}`;
export const whitelistPage = () => `${community.website}/play`;
export const headRender = (id: string) => `${community.headRender}/renders/head/${encodeURIComponent(id)}`;
