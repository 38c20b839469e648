// Values a hand-written or older character file may hold where the sheet keeps its own: text
// where a list or a number belongs, a word in capitals, members the sheet does not know, a
// part left out. The sheet's write tests (chromium and the window) put them into a document
// and find them unchanged after an edit elsewhere.
export function withHostileValues(doc) {
  doc.combat.conditions = 'Отравленный';
  doc.skills.arcana = { ability: 'INT', proficiency: 'Expertise' };
  doc.identity.xp = 'abc';
  doc.combat.death_saves = { successes: 0, failures: 0, note: 'дважды падал' };
  doc.combat.hp = { current: 10, max: 20, temp: 0, source: 'хитрость' };
  delete doc.combat.actions_used;
  doc.spells.slots = [{ level: 'abc', max: 2 }, { level: 1, max: 4, current: 1 }, { level: 2, max: 2, current: 2, tag: 'x' }];
  return doc;
}
