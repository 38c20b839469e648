import { ASI_STANDARD } from './index.mjs';

export default {
  id: 'sorcerer',
  name_ru: 'Чародей',
  name_en: 'Sorcerer',
  primary_abilities: ['charisma'],
  spellcasting_ability: 'charisma',
  description_ru: 'Заклинатель с врождённой магией в крови, умеющий гнуть её по своей воле.',
  asi_levels: ASI_STANDARD,
  hasCantrips: true,
  knowsSpells: true,
  equipment_choices: [
    { choose: 1, options: [[{ id: 'light_crossbow', quantity: 1 }, { id: 'bolts_20', quantity: 1 }], [{ id: 'simple_weapon', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'component_pouch', quantity: 1 }], [{ id: 'arcane_focus', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'dungeoneers_pack', quantity: 1 }], [{ id: 'explorers_pack', quantity: 1 }]] },
  ],
  fixed_starting_equipment: [{ id: 'daggers_2', quantity: 1 }],
  features: [
    [1, 'spellcasting', 'Использование заклинаний', 'Spellcasting', 'Вы колдуете заклинания чародея, используя Харизму; магическая фокусировка служит фокусировкой. Известные заклинания меняются по одному при повышении уровня.'],
    [1, 'sorcerous_origin', 'Происхождение чародея', 'Sorcerous Origin', 'Вы выбираете источник своей силы; он даёт особенности на 1, 6, 14 и 18 уровнях.'],
    [2, 'font_of_magic', 'Источник магии', 'Font of Magic', 'У вас есть очки чародейства по числу уровней чародея; они восстанавливаются после длинного отдыха. Бонусным действием вы превращаете ячейку в очки (по кругу ячейки) или очки в ячейку: 1 круг — 2 очка, 2 — 3, 3 — 5, 4 — 6, 5 — 7.', { uses: { max: 2, max_from: 'sorcerer_level', recovery: 'long_rest' } }],
    [3, 'metamagic', 'Метамагия', 'Metamagic', 'Выберите два варианта метамагии (аккуратное, далёкое, усиленное, продлённое, повышенное, быстрое, неслышимое, сдвоенное заклинание). За очки чародейства вы меняете ими свои заклинания, по одному варианту на заклинание.'],
    [10, 'metamagic_2', 'Метамагия (третий вариант)', 'Metamagic (third option)', 'Вы выбираете ещё один вариант метамагии.', { upgrades: 'metamagic' }],
    [17, 'metamagic_3', 'Метамагия (четвёртый вариант)', 'Metamagic (fourth option)', 'Вы выбираете ещё один вариант метамагии.', { upgrades: 'metamagic' }],
    [20, 'sorcerous_restoration', 'Чародейское восстановление', 'Sorcerous Restoration', 'После короткого отдыха вы восстанавливаете 4 потраченных очка чародейства.'],
  ],
  subclasses: [
    {
      id: 'draconic', name_ru: 'Наследие драконьей крови', name_en: 'Draconic Bloodline', level: 1,
      description_ru: 'В ваших жилах течёт кровь дракона: чешуя защищает, а стихия предка усиливает магию.',
      description_en: 'Dragon blood: scales for protection, the ancestor’s element for spells.',
      features: [
        [1, 'dragon_ancestor', 'Драконий предок', 'Dragon Ancestor', 'Выберите вид дракона-предка; его тип урона важен для следующих особенностей. Вы говорите на драконьем, и бонус мастерства удваивается в проверках Харизмы при общении с драконами.'],
        [1, 'draconic_resilience', 'Драконья устойчивость', 'Draconic Resilience', 'Ваш максимум хитов растёт на 1 за каждый уровень чародея, а без доспехов ваш КД равен 13 + модификатор Ловкости.'],
        [6, 'elemental_affinity', 'Родство со стихией', 'Elemental Affinity', 'К урону заклинания типа вашего предка вы добавляете модификатор Харизмы; за 1 очко чародейства вы получаете сопротивление этому урону на час.'],
        [14, 'dragon_wings', 'Драконьи крылья', 'Dragon Wings', 'Бонусным действием вы отращиваете крылья и получаете скорость полёта, равную обычной скорости; доспех, не рассчитанный на крылья, мешает.'],
        [18, 'draconic_presence', 'Драконье присутствие', 'Draconic Presence', 'За 5 очков чародейства вы на минуту (концентрация) источаете ауру 60 футов: враги при провале спасброска Мудрости очарованы или испуганы, на ваш выбор.'],
      ],
    },
  ],
};
