import { ASI_STANDARD } from './index.mjs';

// The artificer is not in the SRD: its facts are written here from the published rules.

// One type of artisan's tools of the player's choice (the builder leaves out the tinker's
// tools, which the class has already).
const ARTISANS_TOOLS = [
  'alchemists_supplies', 'brewers_supplies', 'calligraphers_supplies', 'carpenters_tools', 'cartographers_tools',
  'cobblers_tools', 'cooks_utensils', 'glassblowers_tools', 'jewelers_tools', 'leatherworkers_tools', 'masons_tools',
  'painters_supplies', 'potters_tools', 'smiths_tools', 'tinkers_tools', 'weavers_tools', 'woodcarvers_tools',
];

// Half-caster slots rounded up, from level 1.
const SLOTS = {
  1: [2], 2: [2], 3: [3], 4: [3], 5: [4, 2], 6: [4, 2], 7: [4, 3], 8: [4, 3], 9: [4, 3, 2], 10: [4, 3, 2],
  11: [4, 3, 3], 12: [4, 3, 3], 13: [4, 3, 3, 1], 14: [4, 3, 3, 1], 15: [4, 3, 3, 2], 16: [4, 3, 3, 2],
  17: [4, 3, 3, 3, 1], 18: [4, 3, 3, 3, 1], 19: [4, 3, 3, 3, 2], 20: [4, 3, 3, 3, 2],
};

function cantripsAt(level) {
  if (level >= 14) return 4;
  if (level >= 10) return 3;
  return 2;
}

function infusionsAt(level) {
  if (level >= 18) return [12, 6];
  if (level >= 14) return [10, 5];
  if (level >= 10) return [8, 4];
  if (level >= 6) return [6, 3];
  if (level >= 2) return [4, 2];
  return [0, 0];
}

const ATTUNEMENT = {
  10: { id: 'magic_item_adept', name_ru: 'Знаток магических предметов', attunement_limit: 4 },
  14: { id: 'magic_item_savant', name_ru: 'Эксперт магических предметов', attunement_limit: 5 },
  18: { id: 'magic_item_master', name_ru: 'Мастер магических предметов', attunement_limit: 6 },
};

const spellSlots = [];
const levels = {};
for (let level = 1; level <= 20; level++) {
  const slots = [...SLOTS[level]];
  while (slots.length < 9) slots.push(0);
  spellSlots.push({ level, slots, cantrips: cantripsAt(level) });
  const [known, items] = infusionsAt(level);
  levels[String(level)] = { infusions_known: known, infused_items: items, features: ATTUNEMENT[level] ? [ATTUNEMENT[level]] : [] };
}

export default {
  id: 'artificer',
  name_ru: 'Изобретатель',
  name_en: 'Artificer',
  primary_abilities: ['intelligence'],
  spellcasting_ability: 'intelligence',
  description_ru: 'Мастер магических изобретений, вкладывающий чары в предметы и творящий заклинания инструментами.',
  asi_levels: ASI_STANDARD,
  facts: {
    hit_die: 8,
    saving_throws: ['constitution', 'intelligence'],
    armor_proficiencies: ['light', 'medium', 'shields'],
    weapon_proficiencies: ['simple'],
    tool_proficiencies: ['thieves_tools', 'tinkers_tools'],
    tool_choices: [{ choose: 1, from: ARTISANS_TOOLS }],
    skills: { choose: 2, from: ['arcana', 'history', 'investigation', 'medicine', 'nature', 'perception', 'sleight_of_hand'] },
  },
  spell_slots: spellSlots,
  levels,
  equipment_choices: [
    { choose: 1, options: [[{ id: 'simple_weapon', quantity: 1 }, { id: 'simple_weapon', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'studded_leather_armor', quantity: 1 }], [{ id: 'scale_mail', quantity: 1 }]] },
  ],
  fixed_starting_equipment: [
    { id: 'light_crossbow', quantity: 1 }, { id: 'bolts_20', quantity: 1 },
    { id: 'thieves_tools', quantity: 1 }, { id: 'dungeoneers_pack', quantity: 1 },
  ],
  features: [
    [1, 'magical_tinkering', 'Магическая мастерская', 'Magical Tinkering', 'Держа воровские или ремесленные инструменты, вы действием наделяете крошечный немагический предмет простым свойством: свет, записанное сообщение, запах или звук, неподвижное изображение. Одновременно — не больше предметов, чем модификатор Интеллекта (минимум 1).'],
    [1, 'spellcasting', 'Использование заклинаний', 'Spellcasting', 'Вы колдуете заклинания изобретателя, используя Интеллект; фокусировкой служат воровские или ремесленные инструменты. После длинного отдыха вы готовите число заклинаний, равное модификатору Интеллекта + половина уровня изобретателя (минимум 1).'],
    [2, 'infuse_item', 'Инфузия предметов', 'Infuse Item', 'Вы знаете инфузии и после длинного отдыха вкладываете их в немагические предметы, делая их магическими. Число известных инфузий и одновременно наполненных предметов растёт с уровнем.'],
    [3, 'artificer_specialist', 'Специализация изобретателя', 'Artificer Specialist', 'Вы выбираете специализацию, которая даёт особенности на 3, 5, 9 и 15 уровнях.'],
    [3, 'right_tool_for_the_job', 'Нужный инструмент', 'The Right Tool for the Job', 'За час работы с воровскими или ремесленными инструментами вы создаёте набор ремесленных инструментов; он исчезает, когда вы создаёте следующий.'],
    [6, 'tool_expertise', 'Мастерство инструментов', 'Tool Expertise', 'Бонус мастерства удваивается в проверках с инструментами, которыми вы владеете.'],
    [7, 'flash_of_genius', 'Вспышка гениальности', 'Flash of Genius', 'Реакцией вы добавляете модификатор Интеллекта к проверке характеристики или спасброску своему или существа в пределах 30 футов. Использований — модификатор Интеллекта (минимум 1).', { uses: { max: 3, max_from: 'int_mod', recovery: 'long_rest' } }],
    [10, 'magic_item_adept', 'Знаток магических предметов', 'Magic Item Adept', 'Вы можете настроиться на четыре магических предмета. Обычные и необычные предметы вы создаёте вчетверо быстрее и вдвое дешевле.'],
    [11, 'spell_storing_item', 'Предмет, хранящий заклинание', 'Spell-Storing Item', 'После длинного отдыха вы вкладываете в оружие или фокусировку заклинание изобретателя 1 или 2 круга со временем накладывания в одно действие. Держатель может действием вызвать его столько раз, сколько равно удвоенному модификатору Интеллекта.', { uses: { max: 6, max_from: 'int_mod_x2', recovery: 'long_rest' } }],
    [14, 'magic_item_savant', 'Эксперт магических предметов', 'Magic Item Savant', 'Вы можете настроиться на пять магических предметов и игнорируете требования класса, расы, заклинаний и уровня к настройке и использованию предметов.', { upgrades: 'magic_item_adept' }],
    [18, 'magic_item_master', 'Мастер магических предметов', 'Magic Item Master', 'Вы можете настроиться на шесть магических предметов вместо пяти.'],
    [20, 'soul_of_artifice', 'Душа изобретения', 'Soul of Artifice', 'Вы получаете +1 к спасброскам за каждый предмет, на который настроены. Если хиты падают до 0, вы можете реакцией прекратить одну свою инфузию и остаться с 1 хитом.'],
  ],
  subclasses: [
    {
      id: 'alchemist', name_ru: 'Алхимик', name_en: 'Alchemist', level: 3,
      description_ru: 'Знаток химических составов, варящий целебные и опасные эликсиры.',
      description_en: 'An expert in mixtures who brews healing and harmful elixirs.',
      // Always prepared, by artificer level (the spells our catalogue holds).
      always_prepared: [{ level: 3, spells: ['healing_word'] }, { level: 5, spells: ['flaming_sphere', 'acid_arrow'] }, { level: 9, spells: ['gaseous_form', 'mass_healing_word'] }, { level: 13, spells: ['blight', 'death_ward'] }, { level: 17, spells: ['cloudkill', 'raise_dead'] }],
      features: [
        [3, 'tool_proficiency', 'Владение инструментами', 'Tool Proficiency', 'Вы владеете принадлежностями алхимика.'],
        [3, 'alchemist_spells', 'Заклинания алхимика', 'Alchemist Spells', 'Всегда подготовлены: 3 уровень — лечащее слово, луч болезни; 5 — пылающий шар, кислотная стрела Мелфа; 9 — газообразная форма, множественное лечащее слово; 13 — усыхание, защита от смерти; 17 — смертельное облако, воскрешение.'],
        [3, 'experimental_elixir', 'Экспериментальный эликсир', 'Experimental Elixir', 'После длинного отдыха вы бесплатно создаёте эликсир со случайным эффектом (лечение, скорость, устойчивость, смелость, полёт, превращение); ещё эликсиры можно сделать за ячейки. Бесплатных эликсиров 2 с 6 уровня и 3 с 15.', { uses: '1/long_rest' }],
        [5, 'alchemical_savant', 'Алхимический знаток', 'Alchemical Savant', 'Колдуя через принадлежности алхимика, вы добавляете модификатор Интеллекта (минимум +1) к одному броску лечения или урона кислотой, огнём, некротической энергией или ядом.'],
        [6, 'experimental_elixir_2', 'Экспериментальный эликсир: 2', 'Experimental Elixir (2)', 'После длинного отдыха вы бесплатно создаёте два эликсира.', { uses: '2/long_rest', upgrades: 'experimental_elixir' }],
        [9, 'restorative_reagents', 'Восстанавливающие реагенты', 'Restorative Reagents', 'Выпивший ваш эликсир получает 2d6 + модификатор Интеллекта временных хитов. Вы колдуете малое восстановление без ячейки (число раз — модификатор Интеллекта).', { uses: { max: 3, max_from: 'int_mod', recovery: 'long_rest' } }],
        [15, 'chemical_mastery', 'Химическое мастерство', 'Chemical Mastery', 'Сопротивление урону кислотой и ядом, иммунитет к отравлению. Раз между длинными отдыхами без ячейки вы колдуете высшее восстановление и раз — полное исцеление.', { uses: '2/long_rest' }],
        [15, 'experimental_elixir_3', 'Экспериментальный эликсир: 3', 'Experimental Elixir (3)', 'После длинного отдыха вы бесплатно создаёте три эликсира.', { uses: '3/long_rest', upgrades: 'experimental_elixir' }],
      ],
    },
    {
      id: 'armorer', name_ru: 'Бронник', name_en: 'Armorer', level: 3,
      description_ru: 'Изобретатель, превращающий собственный доспех в магическую боевую машину.',
      description_en: 'An inventor whose own armour becomes a magical battle machine.',
      // Always prepared, by artificer level (the spells our catalogue holds).
      always_prepared: [{ level: 3, spells: ['magic_missile', 'thunderwave'] }, { level: 5, spells: ['mirror_image', 'shatter'] }, { level: 9, spells: ['hypnotic_pattern', 'lightning_bolt'] }, { level: 13, spells: ['fire_shield', 'greater_invisibility'] }, { level: 17, spells: ['passwall', 'wall_of_force'] }],
      features: [
        [3, 'tools_of_the_trade', 'Инструменты ремесла', 'Tools of the Trade', 'Вы владеете тяжёлыми доспехами и кузнечными инструментами.'],
        [3, 'armorer_spells', 'Заклинания бронника', 'Armorer Spells', 'Всегда подготовлены: 3 уровень — волшебная стрела, волна грома; 5 — отражения, дребезги; 9 — гипнотический узор, молния; 13 — огненный щит, высшая невидимость; 17 — проход сквозь стены, силовая стена.'],
        [3, 'arcane_armor', 'Магический доспех', 'Arcane Armor', 'Действием вы превращаете надетый доспех в магический: он не требует Силы, закрывает всё тело, служит фокусировкой, его нельзя снять против вашей воли, а надеть и снять можно действием.'],
        [3, 'armor_model', 'Модель доспеха', 'Armor Model', 'После отдыха выберите модель. Страж: громовые рукавицы (1d8 урона звуком, помеха врагу на атаки по другим) и защитное поле (бонусным действием временные хиты по уровню изобретателя, использований — бонус мастерства). Лазутчик: молниевая пусковая установка (1d6 молнией, раз в ход +1d6), скорость +5 футов, преимущество на Скрытность.', { uses: { max: 2, max_from: 'proficiency_bonus', recovery: 'long_rest' } }],
        [5, 'extra_attack', 'Дополнительная атака', 'Extra Attack', 'Действием «Атака» вы совершаете две атаки вместо одной.'],
        [9, 'armor_modifications', 'Модификации доспеха', 'Armor Modifications', 'Доспех считается четырьмя предметами для инфузий (нагрудник, ботинки, шлем, оружие), а число наполненных предметов растёт на 2, если лишние — части доспеха.'],
        [15, 'perfected_armor', 'Совершенный доспех', 'Perfected Armor', 'Страж: реакцией вы притягиваете огромное или меньшее существо, закончившее ход в пределах 30 футов, на 25 футов к себе (спасбросок Силы) и можете атаковать его рукавицей; использований — бонус мастерства. Лазутчик: существо, поражённое пусковой установкой, светится и даёт преимущество на атаки по нему, а следующее попадание наносит ещё 1d6 молнией.'],
      ],
    },
    {
      id: 'artillerist', name_ru: 'Артиллерист', name_en: 'Artillerist', level: 3,
      description_ru: 'Мастер разрушительной магии на расстоянии и магических орудий.',
      description_en: 'A specialist in ranged destruction and magical cannons.',
      // Always prepared, by artificer level (the spells our catalogue holds).
      always_prepared: [{ level: 3, spells: ['shield', 'thunderwave'] }, { level: 5, spells: ['scorching_ray', 'shatter'] }, { level: 9, spells: ['fireball', 'wind_wall'] }, { level: 13, spells: ['ice_storm', 'wall_of_fire'] }, { level: 17, spells: ['cone_of_cold', 'wall_of_force'] }],
      features: [
        [3, 'tool_proficiency', 'Владение инструментами', 'Tool Proficiency', 'Вы владеете инструментами резчика по дереву.'],
        [3, 'artillerist_spells', 'Заклинания артиллериста', 'Artillerist Spells', 'Всегда подготовлены: 3 уровень — щит, волна грома; 5 — палящий луч, дребезги; 9 — огненный шар, стена ветра; 13 — град, огненная стена; 17 — конус холода, силовая стена.'],
        [3, 'eldritch_cannon', 'Мистическая пушка', 'Eldritch Cannon', 'Действием вы создаёте на час маленькую или крошечную пушку: огнемёт (конус 15 футов, 2d8 огнём), силовую баллисту (2d8 силой и отталкивание) или защитника (временные хиты 1d8 + модификатор Интеллекта союзникам рядом). Бонусным действием пушка срабатывает. Без ячейки — раз между длинными отдыхами, иначе за ячейку.', { uses: '1/long_rest' }],
        [5, 'arcane_firearm', 'Магическое огнестрельное оружие', 'Arcane Firearm', 'Вы вырезаете палочку, посох или жезл как магическое оружие: колдуя через него заклинание изобретателя, вы добавляете 1d8 к одному броску урона.'],
        [9, 'explosive_cannon', 'Взрывная пушка', 'Explosive Cannon', 'Урон пушки растёт на 1d8. Действием пушку можно взорвать: 3d8 урона силовым полем существам в пределах 20 футов при провале спасброска Ловкости.'],
        [15, 'fortified_position', 'Укреплённая позиция', 'Fortified Position', 'Вы и союзники в пределах 10 футов от пушки получаете половинное укрытие. Можно держать две пушки одновременно и активировать обе одним бонусным действием.'],
      ],
    },
    {
      id: 'battle_smith', name_ru: 'Боевой кузнец', name_en: 'Battle Smith', level: 3,
      description_ru: 'Защитник и целитель, сражающийся вместе со стальным механическим спутником.',
      description_en: 'A protector and healer who fights beside a steel construct.',
      // Always prepared, by artificer level (the spells our catalogue holds).
      always_prepared: [{ level: 3, spells: ['heroism', 'shield'] }, { level: 5, spells: ['branding_smite', 'warding_bond'] }, { level: 13, spells: ['fire_shield'] }, { level: 17, spells: ['mass_cure_wounds'] }],
      features: [
        [3, 'tool_proficiency', 'Владение инструментами', 'Tool Proficiency', 'Вы владеете кузнечными инструментами.'],
        [3, 'battle_smith_spells', 'Заклинания боевого кузнеца', 'Battle Smith Spells', 'Всегда подготовлены: 3 уровень — героизм, щит; 5 — клеймящая кара, охраняющая связь; 9 — аура живучести, град снарядов; 13 — аура очищения, огненный щит; 17 — изгоняющая кара, массовое лечение ран.'],
        [3, 'battle_ready', 'Готовность к бою', 'Battle Ready', 'Вы владеете воинским оружием и используете модификатор Интеллекта вместо Силы или Ловкости для атак и урона магическим оружием.'],
        [3, 'steel_defender', 'Стальной защитник', 'Steel Defender', 'Вы создаёте механического спутника, который действует после вас, атакует, чинит себя и реакцией даёт помеху атаке по союзнику рядом. Его хиты — 2 + модификатор Интеллекта + пятикратный уровень изобретателя.'],
        [5, 'extra_attack', 'Дополнительная атака', 'Extra Attack', 'Действием «Атака» вы совершаете две атаки вместо одной.'],
        [9, 'arcane_jolt', 'Магический разряд', 'Arcane Jolt', 'Раз в ход при попадании магическим оружием вашим или защитника вы наносите ещё 2d6 урона силовым полем или лечите существо в пределах 30 футов на 2d6. Использований — модификатор Интеллекта.', { uses: { max: 3, max_from: 'int_mod', recovery: 'long_rest' }, text_by_level: ['2d6 урона силовым полем или лечите существо в пределах 30 футов на 2d6', [15, '4d6 урона силовым полем или лечите существо в пределах 30 футов на 4d6']] }],
        [15, 'improved_defender', 'Улучшенный защитник', 'Improved Defender', 'Магический разряд становится 4d6, защитник получает +2 КД, а его отражающая атака наносит атакующему 1d4 + модификатор Интеллекта урона силовым полем.', { upgrades: 'arcane_jolt' }],
      ],
    },
  ],
};
