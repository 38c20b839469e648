// The demonstration's fixed sample character: a first-level tiefling warlock (proficiency
// bonus 2, Charisma as the spellcasting ability). Totals already include proficiency.
(function (root) {
  'use strict';

  const NymraDemoSample = {
    pb: 2,
    hpMax: 10,
    hitDie: { formula: '1d8', mod: 2 },
    // A first-level warlock has one pact slot, of the first level.
    slots: 1,
    spellContext: { abilityMod: -1, pb: 2 },
    classLevel: 'Колдун, 1 уровень',
    saves: [
      { name: 'Сила', total: 3 },
      { name: 'Ловкость', total: 2 },
      { name: 'Телосложение', total: 2 },
      { name: 'Интеллект', total: 1 },
      { name: 'Мудрость', total: 2, proficient: true },
      { name: 'Харизма', total: 1, proficient: true },
    ],
    skills: [
      { name: 'Акробатика', ability: 'ЛОВ', total: 2 },
      { name: 'Атлетика', ability: 'СИЛ', total: 5, proficient: true },
      { name: 'Восприятие', ability: 'МДР', total: 2, proficient: true },
      { name: 'Выживание', ability: 'МДР', total: 0 },
      { name: 'Выступление', ability: 'ХАР', total: -1 },
      { name: 'Запугивание', ability: 'ХАР', total: -1 },
      { name: 'История', ability: 'ИНТ', total: 1 },
      { name: 'Ловкость рук', ability: 'ЛОВ', total: 2 },
      { name: 'Магия', ability: 'ИНТ', total: 3, proficient: true },
      { name: 'Медицина', ability: 'МДР', total: 0 },
      { name: 'Обман', ability: 'ХАР', total: 1, proficient: true },
      { name: 'Природа', ability: 'ИНТ', total: 1 },
      { name: 'Проницательность', ability: 'МДР', total: 0 },
      { name: 'Расследование', ability: 'ИНТ', total: 1 },
      { name: 'Религия', ability: 'ИНТ', total: 1 },
      { name: 'Скрытность', ability: 'ЛОВ', total: 2 },
      { name: 'Убеждение', ability: 'ХАР', total: -1 },
      { name: 'Уход за животными', ability: 'МДР', total: 0 },
    ],
    abilities: [
      { name: 'Сила', score: 16 },
      { name: 'Ловкость', score: 15 },
      { name: 'Телосложение', score: 14 },
      { name: 'Интеллект', score: 13 },
      { name: 'Мудрость', score: 11 },
      { name: 'Харизма', score: 9 },
    ],
    speeds: [
      { name: 'Ходьба', feet: 30 },
      { name: 'Полёт', feet: 0 },
      { name: 'Плавание', feet: 15 },
      { name: 'Лазание', feet: 15 },
    ],
    // Proficient with both (simple weapons): the crossbow by Dexterity, the finesse dagger by
    // Strength.
    attacks: [
      { id: 'crossbow', name: 'Лёгкий арбалет', attack_bonus: 4, damage_formula: '1d8+2', type: 'кол.', range: '80 фт' },
      { id: 'dagger', name: 'Кинжал', attack_bonus: 5, damage_formula: '1d4+3', type: 'кол.', range: '5 фт' },
    ],
    items: [
      { id: 'crossbow', name: 'Лёгкий арбалет', note: 'оружие', qty: 1, kind: 'weapon' },
      { id: 'bolts', name: 'Арбалетный болт', note: '', qty: 20 },
      { id: 'pouch', name: 'Мешочек с компонентами', note: '', qty: 1 },
      { id: 'pack', name: 'Набор учёного', note: '', qty: 1 },
      { id: 'leather', name: 'Кожаный доспех', note: 'доспех', qty: 1, kind: 'armour', baseAc: 11 },
      { id: 'dagger', name: 'Кинжал', note: 'оружие', qty: 1, kind: 'weapon' },
      { id: 'rope', name: 'Шёлковая верёвка', note: '', qty: 1 },
      { id: 'talisman', name: 'Талисман удачи', note: '', qty: 1 },
      { id: 'clothes', name: 'Простая одежда', note: '', qty: 1 },
    ],
    dexMod: 2,
    coins: [['ММ', 0], ['СМ', 0], ['ЗМ', 20], ['ПМ', 0]],
    carry: 'Переносимый вес: 49.0 / 240 фунтов.',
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
