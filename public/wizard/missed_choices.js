// Choices that class features ask for and that a character at the highest level never made (a
// character stored before the wizard asked them): the land of the Circle of the Land and the
// mystic arcanum's circles without a spell. No level-up is left to ask them, so the wizard asks
// them alone and writes them without changing the level.
(function (root) {
  'use strict';
  const W = (root.NymraWizard = root.NymraWizard || {});
  const { Rules: R } = W;
  const M = root.NymraCharacterMath;

  // The steps of the choices `character` lacks at `level` (`classes`: the classes area,
  // `classProg`: its class's progression); [] when it lacks none.
  function missedSteps(character, level, classes, classProg) {
    const entry = M.firstClass(character) || {};
    const steps = [];
    const lands = R.subclassLands(classes, entry.name, entry.subclass || null);
    if (lands.length && !lands.some((l) => l.id === entry.land)) steps.push('step_land');
    if (W.SpellsPicker.missingFeatureSpells(character, classProg, level).length) steps.push('step_arcanum');
    return steps;
  }

  // The draft of such choices: the level-up form at the character's level, which the choice
  // steps read (`toLevel` as the level the arcanum counts to), marked `choicesOnly`.
  function newDraft(entry, level, startedAt) {
    return {
      version: 1, mode: 'levelup', choicesOnly: true, step: 1, startedAt,
      forClassId: entry.name, fromLevel: level, toLevel: level, subclass: null,
    };
  }

  // The character with the draft's choices written (a new document): the land when it has
  // none of its circle (its circle spells follow it, known and prepared) and the arcanum's
  // spells of the circles it lacks. Level, hit points and the rest stay as they are.
  function apply(character, draft, { cls, classProg }) {
    const F = W.Finalize;
    const doc = JSON.parse(JSON.stringify(character || {}));
    const entry = M.firstClass(doc);
    if (!entry) throw new Error('У персонажа не задан класс или уровень.');
    const lands = R.subclassLands([cls], entry.name, entry.subclass || null);
    if (!lands.some((l) => l.id === entry.land) && lands.some((l) => l.id === draft.land)) entry.land = draft.land;
    F.addFeatureSpells(doc, classProg, M.readLevel(entry.level).value, draft.featureSpellPicks);
    // The limit does not change: the circle's spells come prepared, nothing else does.
    F.addSubclassSpells(doc, entry.name, classProg, { fill: false });
    return doc;
  }

  // The wizard's finish: the stored character as it is now, still the one the draft was begun
  // for, with the choices written; then back to the sheet.
  async function run(draft) {
    const F = W.Finalize;
    if (!root.NymraAPI) throw new Error(F.API_MISSING);
    let doc;
    try {
      doc = await root.NymraAPI.loadCharacter();
    } catch (e) {
      throw new Error('Не удалось загрузить персонажа: ' + F.errorText(e));
    }
    const entry = await F.sameCharacter(doc, draft);
    const cls = (await W.SRD.getClasses()).find((c) => c && c.id === entry.name);
    if (!cls) throw new Error('Класс ' + entry.name + ' не найден в classes.json.');
    const classProg = (await W.SRD.getClassProgression())[entry.name];
    if (!classProg) throw new Error('Прогрессия класса ' + entry.name + ' не найдена в class_progression.json.');
    const next = apply(doc, draft, { cls, classProg });
    await F.save(next);
    W.State.clear();
    F.env.go('/play?from=wizard');
    return next;
  }

  W.MissedChoices = { missedSteps, newDraft, apply, run };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.MissedChoices;
})(typeof window !== 'undefined' ? window : globalThis);
