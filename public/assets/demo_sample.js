// The demonstration's fixed sample character: a first-level tiefling warlock with Charisma as
// the spellcasting ability, as a character document. Every total the lab shows is computed
// from it by the sheet's own rules (demo_character.js).
(function (root) {
  'use strict';

  // Weapons and armour as a character document stores them; `note` and the demonstration's own
  // `kind` (an item the lab can take off) are beside. Weights in pounds, per piece.
  const item = (id, name, qty, weight, more) => Object.assign({ id, name, qty, weight_lb: weight, worn: false }, more);
  const items = [
    item('crossbow', 'Лёгкий арбалет', 1, 5, { slot: 'weapon', worn: true, note: 'оружие', kind: 'weapon',
      weapon: { ability: 'DEX', proficient: true, damage_dice: '1d8', damage_type: 'кол.', range: '80 фт' } }),
    item('bolts', 'Арбалетный болт', 20, 0.075, { note: '' }),
    item('pouch', 'Мешочек с компонентами', 1, 2, { note: '' }),
    item('pack', 'Набор учёного', 1, 20, { note: '' }),
    item('leather', 'Кожаный доспех', 1, 10, { slot: 'armor', worn: true, note: 'доспех', kind: 'armour', armor: { type: 'light', ac_base: 11 } }),
    // A finesse weapon, kept by Strength, the better of the two.
    item('dagger', 'Кинжал', 1, 1, { slot: 'weapon', worn: true, note: 'оружие', kind: 'weapon',
      weapon: { ability: 'STR', proficient: true, damage_dice: '1d4', damage_type: 'кол.', range: '5 фт', properties: ['finesse', 'light', 'thrown'] } }),
    item('rope', 'Шёлковая верёвка', 1, 5, { note: '' }),
    item('talisman', 'Талисман удачи', 1, 1.5, { note: '' }),
    item('clothes', 'Простая одежда', 1, 3, { note: '' }),
  ];

  const character = {
    identity: { name: 'Демо', race: 'tiefling', classes: [{ name: 'warlock', level: 1, subclass: '' }], xp: 0 },
    stats: { STR: 16, DEX: 15, CON: 14, INT: 13, WIS: 11, CHA: 9 },
    saves: { WIS: true, CHA: true },
    skills: {
      athletics: { ability: 'STR', proficiency: 'proficiency' },
      perception: { ability: 'WIS', proficiency: 'proficiency' },
      arcana: { ability: 'INT', proficiency: 'proficiency' },
      deception: { ability: 'CHA', proficiency: 'proficiency' },
    },
    combat: {
      ac: { base: 10 },
      speed: { walk: 30, fly: 0 },
      // A first-level warlock: the d8 at its highest plus the Constitution modifier.
      hp: { current: 10, max: 10, temp: 0 },
      hit_dice: { type: 'd8', max: 1, current: 1 },
      death_saves: { successes: 0, failures: 0 },
    },
    // A first-level warlock has one pact slot, of the first level.
    spells: { ability: 'CHA', slots: [{ level: 1, max: 1, current: 1 }], cantrips_known: [], spells_known: [], spells_prepared: [] },
    inventory: { items },
    features: [],
  };

  const NymraDemoSample = {
    document: character,
    className: 'Колдун',
    coins: [['ММ', 0], ['СМ', 0], ['ЗМ', 20], ['ПМ', 0]],
    spells: [
      {
        id: 'true_strike', name_ru: 'Верный удар', level: 0, school: 'Прорицание', concentration: true,
        casting_time: '1 действие', range: '30 футов', duration: 'Концентрация, до 1 раунда',
        description_ru: 'Вы на миг видите защиту цели насквозь: следующая ваша атака по ней в следующем ходу совершается с преимуществом.',
      },
      {
        id: 'blade_ward', name_ru: 'Защита от оружия', level: 0, school: 'Ограждение', concentration: false,
        casting_time: '1 действие', range: 'На себя', duration: '1 раунд',
        description_ru: 'До конца вашего следующего хода дробящий, колющий и рубящий урон от оружия уменьшается для вас вдвое.',
      },
      {
        id: 'hellish_rebuke', name_ru: 'Адское возмездие', level: 1, school: 'Воплощение', concentration: false,
        casting_time: '1 реакция', range: '60 футов', duration: 'Мгновенная', damage_formula: '2d10',
        description_ru: 'Когда вас ранят, обидчика охватывает адское пламя: спасбросок Ловкости, при провале 2d10 урона огнём, при успехе половина.',
      },
      {
        id: 'protection_evil_good', name_ru: 'Защита от добра и зла', level: 1, school: 'Ограждение', concentration: true,
        casting_time: '1 действие', range: 'Касание', duration: 'Концентрация, до 10 минут',
        description_ru: 'Аберрации, исчадия, небожители, феи, нежить и элементали атакуют защищённого с помехой и не могут его очаровать, испугать или захватить.',
      },
    ],
    conditions: [
      'Ослеплённый', 'Очарованный', 'Глухой', 'Истощение', 'Испуганный', 'Схваченный', 'Недееспособный', 'Невидимый',
      'Парализованный', 'Окаменевший', 'Отравленный', 'Лежащий', 'Сдержанный', 'Оглушённый', 'Без сознания',
    ],
  };

  root.NymraDemoSample = NymraDemoSample;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDemoSample;
})(typeof window !== 'undefined' ? window : globalThis);
