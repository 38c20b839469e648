#!/usr/bin/env node
// Renders the landing page's social-preview image, public/assets/og-cover.png (1200 × 630),
// from the markup below with Debian's chromium (the same browser the tests use).
//   node tools/og_cover.mjs
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startedAsProgram } from './started_as_program.mjs';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
export const COVER_FILE = join(ROOT, 'public', 'assets', 'og-cover.png');
export const WIDTH = 1200;
export const HEIGHT = 630;

const FEATHER = 'M52 6C30 10 16 26 13 50l-3 8 4-2c2-6 4-10 7-13 9 1 18-3 24-12-5 1-9 0-12-1 7-2 13-7 17-14-4 1-8 1-11 0 7-3 11-9 13-18z';

const MARKUP = `<!doctype html><html lang="ru"><head><meta charset="utf-8"><style>
  html, body { margin: 0; width: ${WIDTH}px; height: ${HEIGHT}px; }
  body {
    background: radial-gradient(circle at 78% 40%, oklch(30% 0.06 330), oklch(16% 0.03 320) 62%);
    color: oklch(93% 0.018 70); font-family: "DejaVu Serif", serif; position: relative; overflow: hidden;
  }
  .brand { position: absolute; left: 80px; top: 70px; display: flex; align-items: center; gap: 16px; font-size: 44px; font-weight: 700; }
  .brand svg { width: 56px; height: 56px; color: oklch(78% 0.155 72); }
  h1 { position: absolute; left: 80px; top: 190px; width: 640px; margin: 0; font-size: 64px; line-height: 1.08; }
  h1 em { color: oklch(78% 0.155 72); }
  p { position: absolute; left: 80px; bottom: 76px; margin: 0; font: 26px/1.4 "DejaVu Sans", sans-serif; color: oklch(80% 0.020 70); }
  .die { position: absolute; right: 90px; top: 135px; width: 360px; height: 360px; }
  .die text { font-family: "DejaVu Serif", serif; font-weight: 700; fill: oklch(93% 0.018 70); }
</style></head><body>
  <div class="brand"><svg viewBox="0 0 64 64"><path d="${FEATHER}" fill="currentColor"/></svg>Nymra</div>
  <h1>Лист персонажа D&amp;D 5e <em>на русском</em></h1>
  <p>Визард · 3D-кубы · заклинания · оффлайн, навсегда твой</p>
  <svg class="die" viewBox="0 0 120 120">
    <polygon points="60,6 107,33 107,87 60,114 13,87 13,33" fill="oklch(32% 0.07 60)" stroke="oklch(78% 0.155 72)" stroke-width="2.5" stroke-linejoin="round"/>
    <polygon points="60,30 93,84 27,84" fill="oklch(40% 0.09 62)" stroke="oklch(78% 0.155 72)" stroke-width="1.5" stroke-linejoin="round"/>
    <path d="M60 6V30M107 33L60 30M13 33L60 30M107 87L93 84M13 87L27 84M93 84L60 114M27 84L60 114M107 33L93 84M13 33L27 84" stroke="oklch(78% 0.155 72)" stroke-width="1.2" fill="none" opacity="0.7"/>
    <text x="60" y="70" text-anchor="middle" dominant-baseline="middle" font-size="30">20</text>
  </svg>
</body></html>`;

if (startedAsProgram(import.meta.url)) {
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage({ viewport: { width: WIDTH, height: HEIGHT } });
    await page.setContent(MARKUP);
    await page.screenshot({ path: COVER_FILE });
    console.log(`wrote ${COVER_FILE}`);
  } finally {
    await browser.close();
  }
}
