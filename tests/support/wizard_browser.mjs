// Helpers for driving the wizard page in chromium in browser mode (character in local storage).
// The wizard's tests set no time limit of their own: a test is as long as its steps, and each
// step waits through playwright, whose every wait fails after 30 s naming what it waited for.
// A limit on the whole test would only measure how busy the machine is.
import { readArea } from './wizard_node.mjs';

export const BROWSER_MODE = () => { window.__NYMRA_MODE_OVERRIDE__ = { isPWA: true, isDev: false, isDesktop: false }; };

export function nameRu(area, id) {
  const e = readArea(area).find((x) => x.id === id);
  return e.name_ru || e.name_en || id;
}

export async function stepLabel(page) {
  return (await page.locator('#wz-progress li.active').textContent()).replace(/^\d+\.\s*/, '');
}

// Waits until the progress list marks the given step as the current one.
export async function atStep(page, label) {
  await page.waitForFunction((l) => {
    const li = document.querySelector('#wz-progress li.active');
    return li && li.textContent.replace(/^\d+\.\s*/, '') === l;
  }, label);
}

export async function next(page, expectLabel) {
  await page.click('#wz-next');
  if (expectLabel) await atStep(page, expectLabel);
}

export async function clickCard(page, title) {
  await page.locator('#wz-main .wz-card', { has: page.locator('.wz-card-title', { hasText: new RegExp('^' + title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$') }) }).first().click();
}

export async function storedCharacter(page) {
  return page.evaluate(() => JSON.parse(localStorage.getItem('nymra.character')));
}

// Ticks the free boxes of a spells-step section, one at a time (each tick redraws the step),
// until the section locks the rest or `limit` are ticked; returns the spell ids in tick order.
export async function tickSpells(page, section, limit = Infinity) {
  const ids = [];
  while (ids.length < limit) {
    const box = page.locator(`.wz-spell-section:has(h3:text-is("${section}")) input[type=checkbox]:not(:checked):not(:disabled)`).first();
    if (!(await box.count())) break;
    ids.push(await box.getAttribute('data-spell'));
    await box.click();
    await page.waitForSelector(`input[data-spell="${ids.at(-1)}"]:checked`);
  }
  return ids;
}

// Presses Next on a step that must refuse it, and gives the refusal's text once the dialog is
// closed again.
export async function gateText(page) {
  await page.click('#wz-next');
  await page.waitForSelector('#wz-error.show');
  const text = await page.textContent('#wz-error-text');
  await page.click('#wz-error-close');
  return text;
}
