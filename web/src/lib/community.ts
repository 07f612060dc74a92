// The community's addresses, from the VITE_ORVANE_* variables the CMake build
// sets from its settings (cmake/Settings.cmake, where they are written). An
// address left unset is empty: its link is hidden.
const env = import.meta.env;

const trim = (address: string) => address.replace(/\/+$/, "");

export const community = {
  website: trim(env.VITE_ORVANE_WEBSITE ?? ""),
  discord: env.VITE_ORVANE_DISCORD ?? "",
  twitch: env.VITE_ORVANE_TWITCH ?? "",
  youtube: env.VITE_ORVANE_YOUTUBE ?? "",
  headRender: trim(env.VITE_ORVANE_HEAD_RENDER ?? ""),
};

export const userPage = (name: string) => `${community.website}/user/${encodeURIComponent(name)}`;
export const whitelistPage = () => `${community.website}/play`;
export const headRender = (id: string) => `${community.headRender}/renders/head/${encodeURIComponent(id)}`;
