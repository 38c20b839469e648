import { ASI_STANDARD } from './index.mjs';

const INSPIRATION = { max: 3, max_from: 'cha_mod', recovery: 'long_rest' };
const INSPIRATION_SHORT = { max: 3, max_from: 'cha_mod', recovery: 'short_rest' };

export default {
  id: 'bard',
  name_ru: 'Бард',
  name_en: 'Bard',
  primary_abilities: ['charisma'],
  spellcasting_ability: 'charisma',
  description_ru: 'Музыкант и сказитель, чьё слово и песня творят магию.',
  asi_levels: ASI_STANDARD,
  hasCantrips: true,
  knowsSpells: true,
  equipment_choices: [
    { choose: 1, options: [[{ id: 'rapier', quantity: 1 }], [{ id: 'longsword', quantity: 1 }], [{ id: 'simple_weapon', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'diplomats_pack', quantity: 1 }], [{ id: 'entertainers_pack', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'lute', quantity: 1 }], [{ id: 'musical_instrument', quantity: 1 }]] },
  ],
  fixed_starting_equipment: [{ id: 'leather_armor', quantity: 1 }, { id: 'dagger', quantity: 1 }],
  features: [
    [1, 'spellcasting', 'Использование заклинаний', 'Spellcasting', 'Вы колдуете заклинания барда, используя Харизму; музыкальный инструмент может служить фокусировкой. Известные заклинания меняются по одному при повышении уровня.'],
    [1, 'bardic_inspiration', 'Вдохновение барда', 'Bardic Inspiration', 'Бонусным действием вы даёте существу в пределах 60 футов кость вдохновения d6. В течение 10 минут оно может добавить её к одной проверке, атаке или спасброску. Число использований равно модификатору Харизмы (минимум 1).', { uses: INSPIRATION, text_by_level: ['кость вдохновения d6', [5, 'кость вдохновения d8'], [10, 'кость вдохновения d10'], [15, 'кость вдохновения d12']] }],
    [2, 'jack_of_all_trades', 'Мастер на все руки', 'Jack of All Trades', 'К проверкам характеристик без владения навыком вы добавляете половину бонуса мастерства (с округлением вниз).'],
    [2, 'song_of_rest', 'Песнь отдыха', 'Song of Rest', 'Во время короткого отдыха союзники, слушающие вас и тратящие кости хитов, восстанавливают дополнительно 1d6 хитов.'],
    [3, 'bard_college', 'Коллегия бардов', 'Bard College', 'Вы выбираете коллегию, которая даёт особенности на 3, 6 и 14 уровнях.'],
    [3, 'expertise', 'Компетентность', 'Expertise', 'Выберите два навыка, которыми владеете: бонус мастерства для них удваивается.'],
    [5, 'bardic_inspiration_d8', 'Вдохновение барда (d8)', 'Bardic Inspiration (d8)', 'Кость вдохновения становится d8.', { upgrades: 'bardic_inspiration' }],
    [5, 'font_of_inspiration', 'Источник вдохновения', 'Font of Inspiration', 'Вдохновение барда теперь восстанавливается после короткого или длинного отдыха.', { uses: INSPIRATION_SHORT, upgrades: 'bardic_inspiration' }],
    [6, 'countercharm', 'Контрочарование', 'Countercharm', 'Действием вы начинаете исполнение до конца следующего хода: вы и союзники в пределах 30 футов получаете преимущество на спасброски от испуга и очарования.'],
    [9, 'song_of_rest_d8', 'Песнь отдыха (d8)', 'Song of Rest (d8)', 'Дополнительное лечение Песни отдыха возрастает до 1d8.', { upgrades: 'song_of_rest' }],
    [10, 'bardic_inspiration_d10', 'Вдохновение барда (d10)', 'Bardic Inspiration (d10)', 'Кость вдохновения становится d10.', { upgrades: 'bardic_inspiration' }],
    [10, 'expertise_2', 'Компетентность (ещё два навыка)', 'Expertise (two more skills)', 'Выберите ещё два навыка, которыми владеете: бонус мастерства для них удваивается.', { upgrades: 'expertise' }],
    [10, 'magical_secrets', 'Тайны магии', 'Magical Secrets', 'Выберите два заклинания любых классов, доступного вам круга или заговоры. Они считаются заклинаниями барда и входят в число известных.'],
    [13, 'song_of_rest_d10', 'Песнь отдыха (d10)', 'Song of Rest (d10)', 'Дополнительное лечение Песни отдыха возрастает до 1d10.', { upgrades: 'song_of_rest' }],
    [14, 'magical_secrets_2', 'Тайны магии (ещё два)', 'Magical Secrets (two more)', 'Вы узнаёте ещё два заклинания любых классов.', { upgrades: 'magical_secrets' }],
    [15, 'bardic_inspiration_d12', 'Вдохновение барда (d12)', 'Bardic Inspiration (d12)', 'Кость вдохновения становится d12.', { upgrades: 'bardic_inspiration' }],
    [17, 'song_of_rest_d12', 'Песнь отдыха (d12)', 'Song of Rest (d12)', 'Дополнительное лечение Песни отдыха возрастает до 1d12.', { upgrades: 'song_of_rest' }],
    [18, 'magical_secrets_3', 'Тайны магии (ещё два)', 'Magical Secrets (two more)', 'Вы узнаёте ещё два заклинания любых классов.', { upgrades: 'magical_secrets' }],
    [20, 'superior_inspiration', 'Превосходное вдохновение', 'Superior Inspiration', 'Если при броске инициативы у вас не осталось вдохновения, вы получаете одно использование.'],
  ],
  subclasses: [
    {
      id: 'lore', name_ru: 'Коллегия знаний', name_en: 'College of Lore', level: 3,
      description_ru: 'Собиратели знаний и острословы, подрывающие уверенность врагов.',
      description_en: 'Scholars and wits who undercut their foes.',
      features: [
        [3, 'bonus_proficiencies', 'Дополнительные владения', 'Bonus Proficiencies', 'Вы получаете владение тремя навыками на выбор.'],
        [3, 'cutting_words', 'Острое слово', 'Cutting Words', 'Реакцией вы тратите вдохновение барда и вычитаете выпавшее на кости из атаки, проверки характеристики или урона существа в пределах 60 футов, которое вас слышит.'],
        [6, 'additional_magical_secrets', 'Дополнительные тайны магии', 'Additional Magical Secrets', 'Вы узнаёте два заклинания любых классов доступного вам круга; они считаются заклинаниями барда.'],
        [14, 'peerless_skill', 'Непревзойдённое мастерство', 'Peerless Skill', 'Вы можете потратить вдохновение барда и добавить его кость к своей проверке характеристики.'],
      ],
    },
  ],
};
