import { ASI_STANDARD } from './index.mjs';

export default {
  id: 'druid',
  name_ru: 'Друид',
  name_en: 'Druid',
  primary_abilities: ['wisdom'],
  spellcasting_ability: 'wisdom',
  description_ru: 'Хранитель природы, черпающий магию у стихий и принимающий облик зверей.',
  asi_levels: ASI_STANDARD,
  hasCantrips: true,
  equipment_choices: [
    { choose: 1, options: [[{ id: 'shield', quantity: 1 }], [{ id: 'simple_weapon', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'scimitar', quantity: 1 }], [{ id: 'simple_melee_weapon', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'druidic_focus', quantity: 1 }]] },
  ],
  fixed_starting_equipment: [{ id: 'leather_armor', quantity: 1 }, { id: 'explorers_pack', quantity: 1 }],
  features: [
    [1, 'druidic', 'Друидический язык', 'Druidic', 'Вы знаете тайный язык друидов и можете оставлять им скрытые послания; остальные замечают их лишь проверкой Мудрости (Восприятие) Сл 15, но не понимают без магии.'],
    [1, 'spellcasting', 'Использование заклинаний', 'Spellcasting', 'Вы колдуете заклинания друида, используя Мудрость; друидическая фокусировка служит фокусировкой. После длинного отдыха вы готовите число заклинаний, равное модификатору Мудрости + уровень друида. Металлические доспехи и щиты друиды не носят.'],
    [2, 'wild_shape', 'Дикий облик', 'Wild Shape', 'Действием вы превращаетесь в виденного ранее зверя с показателем опасности не выше 1/4 и без скорости полёта и плавания, на часы, равные половине уровня друида. Хиты и характеристики берутся у зверя; при 0 хитов вы возвращаетесь в свой облик.', { uses: '2/short_rest', text_by_level: ['не выше 1/4 и без скорости полёта и плавания', [4, 'не выше 1/2 и без скорости полёта'], [8, 'не выше 1']] }],
    [2, 'druid_circle', 'Круг друидов', 'Druid Circle', 'Вы вступаете в круг друидов, который даёт особенности на 2, 6, 10 и 14 уровнях.'],
    [4, 'wild_shape_2', 'Дикий облик (ПО 1/2, плавание)', 'Wild Shape (CR 1/2)', 'Доступны звери с показателем опасности до 1/2, в том числе плавающие.', { upgrades: 'wild_shape' }],
    [8, 'wild_shape_3', 'Дикий облик (ПО 1, полёт)', 'Wild Shape (CR 1)', 'Доступны звери с показателем опасности до 1, в том числе летающие.', { upgrades: 'wild_shape' }],
    [18, 'timeless_body', 'Безвременное тело', 'Timeless Body', 'Вы стареете в десять раз медленнее.'],
    [18, 'beast_spells', 'Заклинания зверя', 'Beast Spells', 'В диком облике вы можете колдовать заклинания с вербальными и соматическими компонентами; материальные компоненты по-прежнему недоступны.'],
    [20, 'archdruid', 'Архидруид', 'Archdruid', 'Дикий облик можно использовать без ограничений. Вербальные, соматические и бесплатные материальные компоненты заклинаний друида вам не нужны.'],
  ],
  subclasses: [
    {
      id: 'land', name_ru: 'Круг земли', name_en: 'Circle of the Land', level: 2,
      description_ru: 'Мистики, связанные с одной местностью; их сила — в дополнительных заклинаниях и восстановлении магии.',
      description_en: 'Mystics bound to a kind of land, with extra spells and restored magic.',
      // The land where the druid joined the circle, chosen with it and kept with the class: its
      // circle spells come from the SRD's lists by these ids (circle-of-the-land-<id>).
      lands: [
        { id: 'arctic', name_ru: 'Арктика', name_en: 'Arctic' },
        { id: 'coast', name_ru: 'Берег', name_en: 'Coast' },
        { id: 'desert', name_ru: 'Пустыня', name_en: 'Desert' },
        { id: 'forest', name_ru: 'Лес', name_en: 'Forest' },
        { id: 'grassland', name_ru: 'Луг', name_en: 'Grassland' },
        { id: 'mountain', name_ru: 'Гора', name_en: 'Mountain' },
        { id: 'swamp', name_ru: 'Болото', name_en: 'Swamp' },
      ],
      features: [
        [2, 'bonus_cantrip', 'Дополнительный заговор', 'Bonus Cantrip', 'Вы узнаёте один дополнительный заговор друида.'],
        [2, 'natural_recovery', 'Естественное восстановление', 'Natural Recovery', 'Во время короткого отдыха вы восстанавливаете ячейки заклинаний суммарного круга не выше половины уровня друида (с округлением вверх); ячейки 6 круга и выше не восстанавливаются.', { uses: '1/long_rest' }],
        [3, 'circle_spells', 'Заклинания круга', 'Circle Spells', 'Местность, где вы вступили в круг (арктика, берег, пустыня, лес, луг, гора или болото), даёт по два заклинания на 3, 5, 7 и 9 уровнях. Они всегда подготовлены и не входят в число подготовленных; заклинание не из списка друида для вас всё равно заклинание друида.'],
        [6, 'lands_stride', 'Тропой земли', 'Land’s Stride', 'Немагическая труднопроходимая местность не замедляет вас, а немагические растения не мешают и не ранят. Преимущество на спасброски от магических растений.'],
        [10, 'natures_ward', 'Природная защита', 'Nature’s Ward', 'Элементали и феи не могут вас очаровать или испугать; вы невосприимчивы к ядам и болезням.'],
        [14, 'natures_sanctuary', 'Природное святилище', 'Nature’s Sanctuary', 'Звери и растения, атакующие вас, должны пройти спасбросок Мудрости, иначе выбирают другую цель.'],
      ],
    },
  ],
};
