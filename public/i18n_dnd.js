// Russian words for the English keys of the reference data (abilities, languages, tools,
// proficiencies, background items, weapon properties, damage types, coin units, equipment
// categories), and one lookup. Keys match exactly; only a dictionary's own entries count.
(function (root) {
  const freeze = Object.freeze;

  // The ability names and abbreviations the sheet, the wizard and the infusion cards show.
  const ABILITY_NAMES = freeze({ STR: 'Сила', DEX: 'Ловкость', CON: 'Телосложение', INT: 'Интеллект', WIS: 'Мудрость', CHA: 'Харизма' });
  const ABILITY_ABBRS = freeze({ STR: 'СИЛ', DEX: 'ЛОВ', CON: 'ТЕЛ', INT: 'ИНТ', WIS: 'МДР', CHA: 'ХАР' });
  // Short and full words of the reference data's own ability keys.
  const ABILITY_RU_SHORT = freeze({ STR: 'СИЛ', DEX: 'ЛОВ', CON: 'ТЕЛ', INT: 'ИНТ', WIS: 'МУД', CHA: 'ХАР' });
  const ABILITY_RU = freeze({ STR: 'Сила', DEX: 'Ловкость', CON: 'Тело', INT: 'Интеллект', WIS: 'Мудрость', CHA: 'Харизма' });
  const ABILITY_RU_FULL = freeze({
    strength: 'Сила', dexterity: 'Ловкость', constitution: 'Тело',
    intelligence: 'Интеллект', wisdom: 'Мудрость', charisma: 'Харизма',
  });

  const LANGUAGES_RU = freeze({
    common: 'Общий', draconic: 'Драконий', dwarvish: 'Дварфский', elvish: 'Эльфийский',
    gnomish: 'Гномий', halfling: 'Полуросликов', infernal: 'Инфернальный', orc: 'Орочий',
    abyssal: 'Бездны', celestial: 'Небесный', sylvan: 'Сильван', undercommon: 'Глубинный',
    primordial: 'Первородный', druidic: 'Друидический', thieves_cant: 'Воровской',
    giant: 'Великаний', goblin: 'Гоблинов', auran: 'Ауранский', aquan: 'Акванский', gith: 'Гитский',
  });

  const TOOLS_RU = freeze({
    artisans_tools: 'Ремесленные инструменты', disguise_kit: 'Набор для маскировки',
    forgery_kit: 'Набор для подделки', gaming_set: 'Игровой набор', herbalism_kit: 'Набор травника',
    musical_instrument: 'Музыкальный инструмент', navigators_tools: 'Инструменты навигатора',
    thieves_tools: 'Воровские инструменты', land_vehicles: 'Наземный транспорт',
    water_vehicles: 'Водный транспорт', smiths_tools: 'Кузнечные инструменты',
    poisoners_kit: 'Набор отравителя', alchemists_supplies: 'Принадлежности алхимика',
    brewers_supplies: 'Принадлежности пивовара', calligraphers_supplies: 'Принадлежности каллиграфа',
    carpenters_tools: 'Столярные инструменты', cartographers_tools: 'Инструменты картографа',
    cobblers_tools: 'Инструменты сапожника', cooks_utensils: 'Кухонная утварь',
    glassblowers_tools: 'Инструменты стеклодува', jewelers_tools: 'Инструменты ювелира',
    leatherworkers_tools: 'Инструменты кожевника', masons_tools: 'Инструменты каменщика',
    painters_supplies: 'Принадлежности художника', potters_tools: 'Инструменты гончара',
    tinkers_tools: 'Инструменты тинкера', weavers_tools: 'Ткацкий станок',
    woodcarvers_tools: 'Инструменты резчика', con_tools: 'Инструменты мошенника',
    bagpipes: 'Волынка', drum: 'Барабан', dulcimer: 'Цимбалы', flute: 'Флейта', lute: 'Лютня',
    lyre: 'Лира', horn: 'Рожок', pan_flute: 'Флейта Пана', shawm: 'Шалмей', viol: 'Виола',
  });

  const ARMOR_PROF_RU = freeze({
    light: 'лёгкие доспехи', medium: 'средние доспехи', heavy: 'тяжёлые доспехи', shields: 'щиты',
  });

  const WEAPON_PROF_RU = freeze({
    simple: 'простое оружие', martial: 'воинское оружие', clubs: 'дубинки', daggers: 'кинжалы',
    darts: 'дротики', javelins: 'метательные копья', maces: 'булавы', quarterstaffs: 'боевые посохи',
    scimitars: 'скимитары', sickles: 'серпы', slings: 'пращи', spears: 'копья',
    hand_crossbows: 'ручные арбалеты', light_crossbows: 'лёгкие арбалеты',
    longswords: 'длинные мечи', rapiers: 'рапиры', shortswords: 'короткие мечи',
    battleaxes: 'боевые топоры', handaxes: 'ручные топоры', light_hammers: 'лёгкие молоты',
    warhammers: 'боевые молоты', shortbows: 'короткие луки', longbows: 'длинные луки',
  });

  const ITEMS_RU = freeze({
    common_clothes: 'Простая одежда', fine_clothes: 'Изысканная одежда',
    travelers_clothes: 'Дорожная одежда', dark_common_clothes: 'Тёмная простая одежда',
    costume: 'Костюм', gold: 'зм', belaying_pin: 'Кофель-нагель', silk_rope: 'Шёлковая верёвка',
    lucky_charm: 'Талисман удачи', insignia_of_rank: 'Знаки отличия', trophy: 'Трофей',
    trophy_from_animal: 'Трофей с животного', signet_ring: 'Перстень с печаткой',
    scroll_of_pedigree: 'Свиток родословной', favor_of_admirer: 'Знак внимания поклонника',
    letter_from_colleague: 'Письмо от коллеги', letter_of_introduction: 'Рекомендательное письмо',
    map_of_home_city: 'Карта родного города', token_of_parents: 'Памятный предмет родителей',
    pet_mouse: 'Ручная мышь', holy_symbol: 'Священный символ', prayer_book: 'Молитвенник',
    vestments: 'Облачения', incense: 'Благовония', bottle_of_ink: 'Бутылочка чернил',
    quill: 'Перо', scroll_case: 'Футляр для свитков', small_knife: 'Маленький нож',
    hunting_trap: 'Охотничий капкан', iron_pot: 'Железный котелок', winter_blanket: 'Зимнее одеяло',
    staff: 'Посох', crowbar: 'Лом', shovel: 'Лопата',
  });

  const WEAPON_PROPS_RU = freeze({
    ammunition: 'боеприпасы', finesse: 'фехтовальное', heavy: 'тяжёлое', light: 'лёгкое',
    loading: 'перезарядка', monk: 'монашеское', range: 'дальнобойное', reach: 'досягаемое',
    special: 'особое', thrown: 'метательное', 'two-handed': 'двуручное', versatile: 'универсальное',
  });

  const DAMAGE_TYPES_RU = freeze({
    bludgeoning: 'дробящий', piercing: 'колющий', slashing: 'рубящий', acid: 'кислотный',
    cold: 'холод', fire: 'огонь', force: 'силовой', lightning: 'молния', necrotic: 'некротический',
    poison: 'яд', psychic: 'психический', radiant: 'излучение', thunder: 'гром',
  });

  const COST_UNIT_RU = freeze({ cp: 'мм', sp: 'см', ep: 'эм', gp: 'зм', pp: 'пм' });

  const EQUIPMENT_CATEGORIES_RU = freeze({
    simple_weapon: 'Простое оружие', martial_weapon: 'Воинское оружие',
    simple_melee_weapon: 'Простое рукопашное оружие', martial_melee_weapon: 'Воинское рукопашное оружие',
    musical_instrument: 'Музыкальный инструмент', artisans_tools: 'Ремесленные инструменты',
    gaming_set: 'Игровой набор', holy_symbol: 'Священный символ',
    arcane_focus: 'Магическая фокусировка', druidic_focus: 'Друидическая фокусировка',
  });

  const given = (v) => v !== null && v !== undefined;

  // Looks key up in dict; the fallback (an empty text counts) else the key when it misses.
  function t(key, dict, fallback) {
    if (!given(key)) return given(fallback) ? fallback : '';
    if (dict === null || typeof dict !== 'object') return given(fallback) ? fallback : key;
    if (Object.prototype.hasOwnProperty.call(dict, key)) return dict[key];
    return given(fallback) ? fallback : key;
  }

  const NymraI18nDnd = freeze({
    ABILITY_NAMES, ABILITY_ABBRS, ABILITY_RU_SHORT, ABILITY_RU, ABILITY_RU_FULL, LANGUAGES_RU, TOOLS_RU, ARMOR_PROF_RU,
    WEAPON_PROF_RU, ITEMS_RU, WEAPON_PROPS_RU, DAMAGE_TYPES_RU, COST_UNIT_RU,
    EQUIPMENT_CATEGORIES_RU, t,
  });
  root.NymraI18nDnd = NymraI18nDnd;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraI18nDnd;
})(typeof window !== 'undefined' ? window : globalThis);
