// Loads the wizard's pure scripts into node's global scope, in the page's order, with a storage
// facade stand-in that serves the project's reference data from data/srd/.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const require = createRequire(import.meta.url);
export const DATA_DIR = path.join(ROOT, 'data', 'srd');

const WIZARD_SCRIPTS = ['state', 'srd', 'rules', 'progression', 'levelup_rules', 'grants', 'feature_uses', 'prepared_spells', 'finalize', 'abilities_logic', 'spells_picker', 'missed_choices'];

export function hasArea(area) { return fs.existsSync(path.join(DATA_DIR, area + '.json')); }
export function readArea(area) { return JSON.parse(fs.readFileSync(path.join(DATA_DIR, area + '.json'), 'utf8')); }

// Skip message for tests that need reference areas that have not landed yet.
export function missingAreas(...areas) {
  const missing = areas.filter((a) => !hasArea(a));
  return missing.length ? `reference data not present yet: data/srd/{${missing.join(',')}}.json` : false;
}

export function loadWizard() {
  globalThis.NymraAPI = { loadSRD: async (area) => readArea(area) };
  // The shared modules every page loads first.
  for (const shared of ['sheet_text.js', 'character_math.js', 'nymra_dom.js', 'input_readers.js', 'document_id.js', 'spells_known.js', 'spell_meta_i18n.js']) require(path.join(ROOT, 'public', shared));
  for (const optional of ['i18n_dnd.js', 'item_autofill.js']) {
    const file = path.join(ROOT, 'public', optional);
    if (fs.existsSync(file)) require(file);
  }
  for (const name of WIZARD_SCRIPTS) require(path.join(ROOT, 'public', 'wizard', name + '.js'));
  // The page loads the experience table before a level-up starts; so does this stand-in.
  globalThis.NymraWizard.SRD.preload('xp_to_level');
  return globalThis.NymraWizard;
}

// The frame and the step modules too (they load without a page; only their helpers are usable).
export function loadWizardSteps() {
  const W = loadWizard();
  require(path.join(ROOT, 'public', 'wizard', 'main.js'));
  for (const f of fs.readdirSync(path.join(ROOT, 'public', 'wizard', 'steps')).sort()) require(path.join(ROOT, 'public', 'wizard', 'steps', f));
  return W;
}
