// One of the eight background photographs, chosen at random per page load.
import bg0 from "../assets/backgrounds/0.jpg";
import bg1 from "../assets/backgrounds/1.jpg";
import bg2 from "../assets/backgrounds/2.jpg";
import bg3 from "../assets/backgrounds/3.jpg";
import bg4 from "../assets/backgrounds/4.jpg";
import bg5 from "../assets/backgrounds/5.jpg";
import bg6 from "../assets/backgrounds/6.jpg";
import bg7 from "../assets/backgrounds/7.jpg";

export const backgrounds = [bg0, bg1, bg2, bg3, bg4, bg5, bg6, bg7];

export function backgroundIndex(random: () => number = Math.random): number {
  const index = Math.floor(random() * backgrounds.length);
  // Guards against a random source that returns exactly 1.
  return Math.min(backgrounds.length - 1, Math.max(0, index));
}

export function applyBackground(body: HTMLElement, index: number): void {
  body.style.backgroundImage = `url("${backgrounds[index]}")`;
}
