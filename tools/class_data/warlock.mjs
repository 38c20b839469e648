import { ASI_STANDARD } from './index.mjs';

// Eldritch invocations known grow at these levels (count after the step).
const PLURAL = new Intl.PluralRules('ru');
const invocations = (n) => ({ one: 'воззвание', few: 'воззвания' }[PLURAL.select(n)] || 'воззваний');
const INVOCATION_STEPS = [[5, 3], [7, 4], [9, 5], [12, 6], [15, 7], [18, 8]];

const features = [
  [1, 'otherworldly_patron', 'Потусторонний покровитель', 'Otherworldly Patron', 'Вы заключаете договор с покровителем; он расширяет список ваших заклинаний и даёт особенности на 1, 6, 10 и 14 уровнях.'],
  [1, 'pact_magic', 'Магия договора', 'Pact Magic', 'Вы колдуете заклинания колдуна, используя Харизму. Все ячейки одного круга, который растёт с уровнем, и они восстанавливаются после короткого или длинного отдыха.'],
  [2, 'eldritch_invocations', 'Таинственные воззвания', 'Eldritch Invocations', 'Вы знаете два воззвания — тайных умения, дающих постоянные способности или заклинания по желанию. При повышении уровня одно воззвание можно заменить.'],
  [3, 'pact_boon', 'Предмет договора', 'Pact Boon', 'Покровитель дарит вам договор цепи (особый фамильяр), клинка (призываемое оружие договора) или гримуара (книга теней с тремя заговорами любых классов).'],
  ...INVOCATION_STEPS.map(([level, count]) => [level, `eldritch_invocations_${count}`, `Таинственные воззвания: ${count}`, `Eldritch Invocations (${count})`, `Вы знаете ${count} ${invocations(count)}; выберите новое.`, { upgrades: 'eldritch_invocations' }]),
  [11, 'mystic_arcanum_6', 'Таинственный арканум (6 круг)', 'Mystic Arcanum (6th level)', 'Выберите заклинание колдуна 6 круга: вы колдуете его без ячейки один раз между длинными отдыхами.', { uses: '1/long_rest', spell_pick: { level: 6 } }],
  [13, 'mystic_arcanum_7', 'Таинственный арканум (7 круг)', 'Mystic Arcanum (7th level)', 'Выберите заклинание колдуна 7 круга: вы колдуете его без ячейки один раз между длинными отдыхами.', { uses: '1/long_rest', spell_pick: { level: 7 } }],
  [15, 'mystic_arcanum_8', 'Таинственный арканум (8 круг)', 'Mystic Arcanum (8th level)', 'Выберите заклинание колдуна 8 круга: вы колдуете его без ячейки один раз между длинными отдыхами.', { uses: '1/long_rest', spell_pick: { level: 8 } }],
  [17, 'mystic_arcanum_9', 'Таинственный арканум (9 круг)', 'Mystic Arcanum (9th level)', 'Выберите заклинание колдуна 9 круга: вы колдуете его без ячейки один раз между длинными отдыхами.', { uses: '1/long_rest', spell_pick: { level: 9 } }],
  [20, 'eldritch_master', 'Таинственный мастер', 'Eldritch Master', 'За минуту мольбы к покровителю вы восстанавливаете все потраченные ячейки магии договора.', { uses: '1/long_rest' }],
].sort((a, b) => a[0] - b[0]);

export default {
  id: 'warlock',
  name_ru: 'Колдун',
  name_en: 'Warlock',
  primary_abilities: ['charisma'],
  spellcasting_ability: 'charisma',
  description_ru: 'Искатель тайного знания, получивший магию по договору с могущественным покровителем.',
  asi_levels: ASI_STANDARD,
  hasCantrips: true,
  knowsSpells: true,
  equipment_choices: [
    { choose: 1, options: [[{ id: 'light_crossbow', quantity: 1 }, { id: 'bolts_20', quantity: 1 }], [{ id: 'simple_weapon', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'component_pouch', quantity: 1 }], [{ id: 'arcane_focus', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'scholars_pack', quantity: 1 }], [{ id: 'dungeoneers_pack', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'simple_weapon', quantity: 1 }]] },
  ],
  fixed_starting_equipment: [{ id: 'leather_armor', quantity: 1 }, { id: 'daggers_2', quantity: 1 }],
  features,
  subclasses: [
    {
      id: 'fiend', name_ru: 'Исчадие', name_en: 'The Fiend', level: 1,
      description_ru: 'Договор с владыкой нижних планов: огненная магия и живучесть за счёт поверженных врагов.',
      description_en: 'A pact with a lord of the lower planes: fire magic and vitality from slain foes.',
      features: [
        [1, 'expanded_spell_list', 'Расширенный список заклинаний', 'Expanded Spell List', 'Вам доступны как заклинания колдуна: 1 круг — огненные ладони, приказ; 2 — слепота/глухота, палящий луч; 3 — огненный шар, зловонное облако; 4 — огненный щит, огненная стена; 5 — небесный огонь, освящение.'],
        [1, 'dark_ones_blessing', 'Благословение тёмного', 'Dark One’s Blessing', 'Опустив враждебное существо до 0 хитов, вы получаете временные хиты, равные модификатору Харизмы + уровень колдуна (минимум 1).'],
        [6, 'dark_ones_own_luck', 'Удача тёмного', 'Dark One’s Own Luck', 'К проверке характеристики или спасброску можно добавить 1d10, решив это до того, как станет известен итог.', { uses: '1/short_rest' }],
        [10, 'fiendish_resilience', 'Устойчивость исчадия', 'Fiendish Resilience', 'После короткого или длинного отдыха выберите тип урона: до следующего выбора у вас к нему сопротивление (кроме урона магического или серебряного оружия).'],
        [14, 'hurl_through_hell', 'Бросок сквозь ад', 'Hurl Through Hell', 'Попав атакой, вы отправляете цель сквозь нижние планы до конца вашего следующего хода; вернувшись, не-исчадие получает 10d10 психического урона.', { uses: '1/long_rest' }],
      ],
    },
  ],
};
