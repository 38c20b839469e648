// Opens the sheet in chromium, in browser mode, with `doc` as the stored character, runs
// `measure(page)` and closes everything again. Shared by the sheet's benchmarks.
import fs from 'node:fs';
import { startStaticServer } from '../tests/support/static_server.mjs';
import { launchBrowser, withPage } from '../tests/support/browser.mjs';

export const SAMPLE = JSON.parse(fs.readFileSync(new URL('../tests/support/sample_character.json', import.meta.url), 'utf8'));

export async function withSheetPage(doc, measure) {
  const server = await startStaticServer();
  const browser = await launchBrowser();
  try {
    await withPage(browser, server.url + '/play.html', {
      localStorage: { 'nymra.character': JSON.stringify(doc) },
      beforeLoad: () => { window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true }; },
    }, async ({ page }) => {
      await page.setViewportSize({ width: 1280, height: 800 });
      await measure(page);
    });
  } finally {
    await browser.close();
    await server.close();
  }
}
