#!/usr/bin/env node
// Draws the web application's icons (public/icons/icon-192.png, icon-512.png and the
// maskable icon-maskable.png): the window icon's design (src/context/window_icon.cpp), a cream
// capital "N" on a dark red square, drawn on the same 32-unit grid at any size.
//   node tools/web_icons.mjs           write the icons
//   node tools/web_icons.mjs --check   exit 1 when a written icon differs from the drawing
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodePng } from './png.mjs';
import { startedAsProgram } from './started_as_program.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
export const ICONS_DIR = join(ROOT, 'public', 'icons');

const BACKGROUND = [0x7a, 0x2c, 0x2c];
const LETTER = [0xff, 0xfc, 0xe7];
const GRID = 32;

// The letter on the 32-unit grid, as the window icon draws it: two stems and the diagonal.
function insideLetter(x, y) {
  const top = 7.0;
  const bottom = 25.0;
  if (y < top || y > bottom) return false;
  if (x >= 9.0 && x <= 12.5) return true;
  if (x >= 19.5 && x <= 23.0) return true;
  const ax = 10.0, ay = top, bx = 22.0, by = bottom;
  const dx = bx - ax, dy = by - ay;
  return Math.abs(dy * x - dx * y + bx * ay - by * ax) / Math.hypot(dx, dy) <= 1.9;
}

// Opaque RGBA pixels of a size × size icon. `letterScale` shrinks the letter about the
// centre (the maskable icon keeps it well inside the central safe circle).
export function drawIcon(size, { letterScale = 1 } = {}) {
  const rgba = Buffer.alloc(size * size * 4);
  const samples = 4; // 4 × 4 samples a pixel for smooth edges
  const unit = GRID / size;
  for (let py = 0; py < size; py++) {
    for (let px = 0; px < size; px++) {
      let hits = 0;
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const gx = (px + (sx + 0.5) / samples) * unit;
          const gy = (py + (sy + 0.5) / samples) * unit;
          hits += insideLetter(GRID / 2 + (gx - GRID / 2) / letterScale, GRID / 2 + (gy - GRID / 2) / letterScale) ? 1 : 0;
        }
      }
      const coverage = hits / (samples * samples);
      const at = (py * size + px) * 4;
      for (let c = 0; c < 3; c++) rgba[at + c] = Math.round(BACKGROUND[c] + (LETTER[c] - BACKGROUND[c]) * coverage);
      rgba[at + 3] = 0xff;
    }
  }
  return rgba;
}

export const ICONS = [
  { file: 'icon-192.png', size: 192 },
  { file: 'icon-512.png', size: 512 },
  { file: 'icon-maskable.png', size: 512, letterScale: 0.8 },
];

export function iconPng({ size, letterScale }) {
  return encodePng(size, size, drawIcon(size, { letterScale }));
}

if (startedAsProgram(import.meta.url)) {
  const check = process.argv.includes('--check');
  let stale = 0;
  mkdirSync(ICONS_DIR, { recursive: true });
  for (const icon of ICONS) {
    const png = iconPng(icon);
    const path = join(ICONS_DIR, icon.file);
    if (check) {
      let current = null;
      try { current = readFileSync(path); } catch { /* missing counts as stale */ }
      if (!current || !current.equals(png)) { console.error(`${path} is out of date`); stale++; }
    } else {
      writeFileSync(path, png);
      console.log(`wrote ${path}`);
    }
  }
  process.exit(stale ? 1 : 0);
}
