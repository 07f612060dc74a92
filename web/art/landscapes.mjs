// Paints the eight background photographs: layered mountain ridges under a
// sky with sun or moon, clouds, mist and, in some, a lake. Deterministic:
// the same seeds give the same images.
//   node art/landscapes.mjs <out-dir>   (writes 0.ppm … 7.ppm)
import { writeFileSync } from "node:fs";
import { join } from "node:path";

const W = 1280;
const H = 720;

function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const smooth = (t) => t * t * (3 - 2 * t);
const lerp = (a, b, t) => a + (b - a) * t;
const clamp = (v, lo = 0, hi = 1) => Math.min(hi, Math.max(lo, v));
const mix = (c1, c2, t) => [lerp(c1[0], c2[0], t), lerp(c1[1], c2[1], t), lerp(c1[2], c2[2], t)];
const hex = (h) => [parseInt(h.slice(1, 3), 16), parseInt(h.slice(3, 5), 16), parseInt(h.slice(5, 7), 16)];

function noise1(random, n = 4096) {
  const table = Float64Array.from({ length: n }, () => random());
  return (x) => {
    const i = Math.floor(x);
    const f = x - i;
    return lerp(table[((i % n) + n) % n], table[(((i + 1) % n) + n) % n], smooth(f));
  };
}

function noise2(random, n = 256) {
  const table = Float64Array.from({ length: n * n }, () => random());
  const at = (x, y) => table[(((y % n) + n) % n) * n + (((x % n) + n) % n)];
  return (x, y) => {
    const xi = Math.floor(x);
    const yi = Math.floor(y);
    const fx = smooth(x - xi);
    const fy = smooth(y - yi);
    return lerp(lerp(at(xi, yi), at(xi + 1, yi), fx), lerp(at(xi, yi + 1), at(xi + 1, yi + 1), fx), fy);
  };
}

function blur(values, radius) {
  const out = new Float64Array(values.length);
  for (let i = 0; i < values.length; i++) {
    let sum = 0;
    let count = 0;
    for (let j = Math.max(0, i - radius); j <= Math.min(values.length - 1, i + radius); j++) {
      sum += values[j];
      count++;
    }
    out[i] = sum / count;
  }
  return out;
}

function fbm1(n, x, octaves, ridged = false) {
  let sum = 0;
  let amp = 1;
  let freq = 1;
  let norm = 0;
  for (let o = 0; o < octaves; o++) {
    let v = n(x * freq + o * 37.1);
    if (ridged) v = 1 - Math.abs(v * 2 - 1);
    sum += v * amp;
    norm += amp;
    amp *= 0.5;
    freq *= 2.03;
  }
  return sum / norm;
}

function fbm2(n, x, y, octaves) {
  let sum = 0;
  let amp = 1;
  let freq = 1;
  let norm = 0;
  for (let o = 0; o < octaves; o++) {
    sum += n(x * freq + o * 17.3, y * freq - o * 9.1) * amp;
    norm += amp;
    amp *= 0.5;
    freq *= 2.1;
  }
  return sum / norm;
}

// Scene palettes: sky top, sky middle, horizon, sun colour, far and near ridge
// colours, mist colour; options for stars, lake and pines.
const scenes = [
  { sky: ["#241a3d", "#a13f6e", "#f7a25a"], sun: "#ffd9a0", sunAt: [0.68, 0.52], sunR: 46, far: "#8d4d7a", near: "#1a1024", mist: "#f0a07a", layers: 5, clouds: 0.5 },
  { sky: ["#040713", "#0f1d3d", "#2c4a78"], sun: "#e8f0ff", sunAt: [0.24, 0.2], sunR: 26, far: "#2d4468", near: "#05070f", mist: "#5a7bb0", layers: 4, stars: true, lake: 0.74, clouds: 0.2 },
  { sky: ["#5e86b8", "#a9c6df", "#e8eef0"], sun: "#fffaf0", sunAt: [0.3, 0.3], sunR: 34, far: "#9cb3c9", near: "#2c3b4a", mist: "#dfe8ee", layers: 5, clouds: 0.7, pines: true },
  { sky: ["#3b2a4f", "#c0604a", "#f3c26b"], sun: "#fff0c0", sunAt: [0.5, 0.6], sunR: 60, far: "#a4624e", near: "#2a1510", mist: "#f2b070", layers: 4, lake: 0.78, clouds: 0.45 },
  { sky: ["#02101a", "#07303f", "#1b6b6a"], sun: "#d0fff0", sunAt: [0.8, 0.18], sunR: 18, far: "#1d4a52", near: "#020a0e", mist: "#3ca08c", layers: 4, stars: true, aurora: true, pines: true, clouds: 0 },
  { sky: ["#2a1b36", "#e0586a", "#ffb86b"], sun: "#fff3c4", sunAt: [0.2, 0.62], sunR: 70, far: "#c4685c", near: "#2e141c", mist: "#ffa77a", layers: 4, clouds: 0.3, dunes: true },
  { sky: ["#1e2c4f", "#6a83b5", "#d6d9ea"], sun: "#ffffff", sunAt: [0.75, 0.34], sunR: 30, far: "#8a97b8", near: "#1d2540", mist: "#c9d0e6", layers: 5, snow: true, clouds: 0.55 },
  { sky: ["#10202a", "#39615b", "#d9a45c"], sun: "#ffe2a0", sunAt: [0.58, 0.57], sunR: 40, far: "#4f7663", near: "#07120f", mist: "#c8b27a", layers: 5, pines: true, lake: 0.8, clouds: 0.35 },
];

function paint(index, scene) {
  const random = rng(1000 + index * 7919);
  const img = new Float64Array(W * H * 3);
  const skyTop = hex(scene.sky[0]);
  const skyMid = hex(scene.sky[1]);
  const skyLow = hex(scene.sky[2]);
  const sun = hex(scene.sun);
  const mist = hex(scene.mist);
  const cloudNoise = noise2(random);
  const [sxf, syf] = scene.sunAt;
  const sx = sxf * W;
  const sy = syf * H;
  const horizon = scene.lake ? scene.lake * H : H;

  // Sky, sun glow, clouds.
  for (let y = 0; y < H; y++) {
    const t = y / H;
    const base = t < 0.5 ? mix(skyTop, skyMid, smooth(t / 0.5)) : mix(skyMid, skyLow, smooth((t - 0.5) / 0.5));
    for (let x = 0; x < W; x++) {
      let c = base;
      const d = Math.hypot(x - sx, y - sy);
      const glow = Math.exp(-d / (scene.sunR * 5)) * 0.55 + Math.exp(-d / (scene.sunR * 1.6)) * 0.35;
      c = mix(c, sun, clamp(glow));
      if (d < scene.sunR) c = mix(c, sun, clamp((scene.sunR - d) / 2));
      if (scene.clouds > 0) {
        const n = fbm2(cloudNoise, x / 260, y / 70, 5);
        const band = clamp(1 - Math.abs(t - 0.28) / 0.25);
        const k = clamp((n - 0.52) * 3.2) * band * scene.clouds;
        const lit = mix(mix(skyMid, mist, 0.5), sun, clamp(1 - d / (W * 0.6)) * 0.6);
        c = mix(c, lit, k);
      }
      const o = (y * W + x) * 3;
      img[o] = c[0];
      img[o + 1] = c[1];
      img[o + 2] = c[2];
    }
  }

  if (scene.stars) {
    for (let i = 0; i < 900; i++) {
      const x = Math.floor(random() * W);
      const y = Math.floor(random() * H * 0.6);
      const b = Math.pow(random(), 3) * 200 * (1 - y / (H * 0.6));
      const o = (y * W + x) * 3;
      for (let k = 0; k < 3; k++) img[o + k] = Math.min(255, img[o + k] + b);
    }
  }

  if (scene.aurora) {
    const n = noise1(random);
    for (let x = 0; x < W; x++) {
      const center = H * (0.22 + 0.12 * (fbm1(n, x / 300, 3) - 0.5) * 2);
      for (let y = 0; y < H * 0.6; y++) {
        const dy = (y - center) / (H * 0.09);
        const k = Math.exp(-dy * dy) * (0.35 + 0.65 * fbm1(n, x / 40 + 100, 2)) * 0.55;
        const o = (y * W + x) * 3;
        const green = y < center ? [120, 80, 200] : [60, 240, 170];
        for (let c = 0; c < 3; c++) img[o + c] = lerp(img[o + c], green[c], k);
      }
    }
  }

  // Ridges from far to near; each is drawn with anti-aliased edges, shaded
  // towards its base, and hazed by mist.
  const far = hex(scene.far);
  const near = hex(scene.near);
  for (let layer = 0; layer < scene.layers; layer++) {
    const depth = scene.layers === 1 ? 1 : layer / (scene.layers - 1);
    const n = noise1(random);
    const base = lerp(0.5, 0.82, depth) * horizon + (scene.lake ? -horizon * 0.05 : 0);
    const amp = scene.dunes ? lerp(60, 130, depth) : lerp(180, 120, depth) * (scene.snow ? 1.25 : 1);
    const scale = scene.dunes ? lerp(500, 300, depth) : lerp(380, 200, depth);
    const color = mix(mix(far, mist, 0.35 * (1 - depth)), near, depth);
    const offset = random() * 1000;
    const pineRow = scene.pines && depth > 0.3;
    const pineNoise = noise1(random);
    const ridge = new Float64Array(W);
    for (let x = 0; x < W; x++) {
      let h = base - amp * fbm1(n, offset + x / scale, 6, !scene.dunes);
      if (pineRow) {
        // Narrow triangles along the ridge read as pines.
        const spacing = lerp(9, 16, depth);
        const cell = Math.floor(x / spacing);
        const local = (x - cell * spacing) / spacing;
        const height = lerp(10, 38, depth) * (0.5 + pineNoise(cell * 1.7));
        h -= height * Math.max(0, 1 - Math.abs(local - 0.5) * 2.2);
      }
      ridge[x] = h;
    }
    // Shading follows a blurred ridge so that jagged peaks do not streak.
    const smoothRidge = blur(blur(blur(ridge, 48), 48), 48);
    for (let x = 0; x < W; x++) {
      const h = ridge[x];
      const hs = smoothRidge[x];
      const top = Math.max(0, Math.floor(h));
      for (let y = top; y < horizon; y++) {
        const cover = clamp(y + 1 - h);
        const below = clamp((y - hs) / (horizon - hs + 1));
        let c = mix(color, near, clamp(below * 0.6 * depth));
        if (scene.snow && depth < 0.8) {
          // Snow caps above a wavy line well below the peaks.
          const line = base - amp * 0.55 + 18 * (n(x / 23 + 500) - 0.5);
          const snow = clamp((line - y) / 6);
          c = mix(c, [236, 241, 250], snow * (0.85 - depth * 0.5));
        }
        // Light from the sun's side.
        const side = clamp(1 - Math.abs(x - sx) / W) * (1 - depth) * 0.25;
        c = mix(c, hex(scene.sun), side * (1 - below));
        // Mist gathering in the valleys.
        const fog = clamp((y - (hs + 30)) / 140) * (1 - depth * 0.55) * 0.55;
        c = mix(c, mist, fog);
        const o = (y * W + x) * 3;
        img[o] = lerp(img[o], c[0], cover);
        img[o + 1] = lerp(img[o + 1], c[1], cover);
        img[o + 2] = lerp(img[o + 2], c[2], cover);
      }
    }
  }

  // A lake mirrors what is above its shore, darker and rippled.
  if (scene.lake) {
    const ripple = noise2(random);
    const top = Math.floor(horizon);
    for (let y = top; y < H; y++) {
      const dist = y - top;
      for (let x = 0; x < W; x++) {
        const wobble = (fbm2(ripple, x / 90, y / 3, 3) - 0.5) * (4 + dist * 0.08);
        const sy2 = clamp(Math.round(top - dist - 1), 0, H - 1);
        const sx2 = clamp(Math.round(x + wobble), 0, W - 1);
        const s = (sy2 * W + sx2) * 3;
        const o = (y * W + x) * 3;
        const dark = 0.62 - (dist / (H - top)) * 0.25;
        for (let c = 0; c < 3; c++) img[o + c] = img[s + c] * dark + near[c] * (1 - dark) * 0.5;
      }
    }
    // Sun path on the water.
    for (let y = top; y < H; y++) {
      for (let x = 0; x < W; x++) {
        const k = Math.exp(-Math.abs(x - sx) / 30) * (0.5 + 0.5 * ripple(x / 6, y / 1.5)) * 0.45;
        const o = (y * W + x) * 3;
        for (let c = 0; c < 3; c++) img[o + c] = lerp(img[o + c], sun[c], k);
      }
    }
  }

  // Vignette and grain.
  const grain = rng(42 + index);
  const out = Buffer.alloc(W * H * 3);
  for (let y = 0; y < H; y++) {
    for (let x = 0; x < W; x++) {
      const dx = (x - W / 2) / (W / 2);
      const dy = (y - H / 2) / (H / 2);
      const v = 1 - 0.35 * clamp((dx * dx + dy * dy - 0.3) / 1.7);
      const g = (grain() - 0.5) * 6;
      const o = (y * W + x) * 3;
      for (let c = 0; c < 3; c++) out[o + c] = clamp(img[o + c] * v + g, 0, 255);
    }
  }
  return out;
}

const dir = process.argv[2] ?? ".";
for (let i = 0; i < scenes.length; i++) {
  const pixels = paint(i, scenes[i]);
  writeFileSync(join(dir, `${i}.ppm`), Buffer.concat([Buffer.from(`P6\n${W} ${H}\n255\n`), pixels]));
}
