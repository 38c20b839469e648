import { ASI_STANDARD } from './index.mjs';

export default {
  id: 'cleric',
  name_ru: 'Жрец',
  name_en: 'Cleric',
  primary_abilities: ['wisdom'],
  spellcasting_ability: 'wisdom',
  description_ru: 'Служитель божества, исцеляющий союзников и карающий врагов силой веры.',
  asi_levels: ASI_STANDARD,
  hasCantrips: true,
  equipment_choices: [
    { choose: 1, options: [[{ id: 'mace', quantity: 1 }], [{ id: 'warhammer', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'scale_mail', quantity: 1 }], [{ id: 'leather_armor', quantity: 1 }], [{ id: 'chain_mail', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'light_crossbow', quantity: 1 }, { id: 'bolts_20', quantity: 1 }], [{ id: 'simple_weapon', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'priests_pack', quantity: 1 }], [{ id: 'explorers_pack', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'holy_symbol', quantity: 1 }]] },
  ],
  fixed_starting_equipment: [{ id: 'shield', quantity: 1 }],
  features: [
    [1, 'spellcasting', 'Использование заклинаний', 'Spellcasting', 'Вы колдуете заклинания жреца, используя Мудрость, а священный символ служит фокусировкой. После длинного отдыха вы готовите из списка жреца число заклинаний, равное модификатору Мудрости + уровень жреца.'],
    [1, 'divine_domain', 'Божественный домен', 'Divine Domain', 'Вы выбираете домен своего божества. Домен даёт заклинания домена, всегда подготовленные, и особенности на 1, 2, 6, 8 и 17 уровнях.'],
    [2, 'channel_divinity', 'Божественный канал', 'Channel Divinity', 'Вы направляете божественную энергию для особых эффектов: изгнания нежити и эффектов домена. Одно использование между короткими или длинными отдыхами.', { uses: '1/short_rest' }],
    [2, 'turn_undead', 'Изгнание нежити', 'Turn Undead', 'Действием и Божественным каналом вы заставляете нежить в пределах 30 футов пройти спасбросок Мудрости; провалившие его бегут от вас 1 минуту или до получения урона.'],
    [5, 'destroy_undead', 'Уничтожение нежити (ПО 1/2)', 'Destroy Undead (CR 1/2)', 'Нежить с показателем опасности 1/2 или ниже, провалившая спасбросок от Изгнания нежити, сразу уничтожается.'],
    [6, 'channel_divinity_2', 'Божественный канал: 2 раза', 'Channel Divinity (2/rest)', 'Божественный канал можно использовать дважды между отдыхами.', { uses: '2/short_rest', upgrades: 'channel_divinity' }],
    [8, 'destroy_undead_1', 'Уничтожение нежити (ПО 1)', 'Destroy Undead (CR 1)', 'Уничтожается нежить с показателем опасности 1 или ниже.', { upgrades: 'destroy_undead' }],
    [10, 'divine_intervention', 'Божественное вмешательство', 'Divine Intervention', 'Действием вы взываете к божеству: если к100 не больше вашего уровня жреца, оно вмешивается. После успеха следующая попытка возможна через 7 дней, иначе после длинного отдыха.', { uses: '1/long_rest' }],
    [11, 'destroy_undead_2', 'Уничтожение нежити (ПО 2)', 'Destroy Undead (CR 2)', 'Уничтожается нежить с показателем опасности 2 или ниже.', { upgrades: 'destroy_undead' }],
    [14, 'destroy_undead_3', 'Уничтожение нежити (ПО 3)', 'Destroy Undead (CR 3)', 'Уничтожается нежить с показателем опасности 3 или ниже.', { upgrades: 'destroy_undead' }],
    [17, 'destroy_undead_4', 'Уничтожение нежити (ПО 4)', 'Destroy Undead (CR 4)', 'Уничтожается нежить с показателем опасности 4 или ниже.', { upgrades: 'destroy_undead' }],
    [18, 'channel_divinity_3', 'Божественный канал: 3 раза', 'Channel Divinity (3/rest)', 'Божественный канал можно использовать трижды между отдыхами.', { uses: '3/short_rest', upgrades: 'channel_divinity' }],
    [20, 'divine_intervention_improvement', 'Улучшенное божественное вмешательство', 'Divine Intervention Improvement', 'Божественное вмешательство удаётся автоматически, без броска.', { upgrades: 'divine_intervention' }],
  ],
  subclasses: [
    {
      id: 'life', name_ru: 'Домен жизни', name_en: 'Life Domain', level: 1,
      description_ru: 'Целители, несущие жизненную силу: их лечение сильнее, а доспехи тяжелее.',
      description_en: 'Healers whose magic restores more and who wear heavy armour.',
      // Domain spells, always prepared, by cleric level (written out here: the source's list
      // lacks guardian of faith at 7).
      always_prepared: [
        { level: 1, spells: ['bless', 'cure_wounds'] }, { level: 3, spells: ['lesser_restoration', 'spiritual_weapon'] },
        { level: 5, spells: ['beacon_of_hope', 'revivify'] }, { level: 7, spells: ['death_ward', 'guardian_of_faith'] },
        { level: 9, spells: ['mass_cure_wounds', 'raise_dead'] },
      ],
      features: [
        [1, 'domain_spells', 'Заклинания домена жизни', 'Life Domain Spells', 'Всегда подготовлены и не считаются в лимите: 1 уровень — благословение, лечение ран; 3 — малое восстановление, духовное оружие; 5 — маяк надежды, оживление; 7 — страж веры, защита от смерти; 9 — массовое лечение ран, воскрешение.'],
        [1, 'bonus_proficiency', 'Дополнительное владение', 'Bonus Proficiency', 'Вы получаете владение тяжёлыми доспехами.'],
        [1, 'disciple_of_life', 'Ученик жизни', 'Disciple of Life', 'Заклинание 1 круга или выше, восстанавливающее хиты, лечит дополнительно на 2 + круг заклинания.'],
        [2, 'preserve_life', 'Божественный канал: сохранение жизни', 'Channel Divinity: Preserve Life', 'Действием вы распределяете между существами в пределах 30 футов лечение, равное пятикратному уровню жреца; каждого можно поднять не выше половины его максимума хитов. На нежить и конструктов не действует.'],
        [6, 'blessed_healer', 'Благословенный целитель', 'Blessed Healer', 'Когда ваше заклинание 1 круга или выше лечит другое существо, вы восстанавливаете себе 2 + круг заклинания хитов.'],
        [8, 'divine_strike', 'Божественный удар', 'Divine Strike', 'Раз в ваш ход попадание оружием наносит дополнительно 1d8 урона излучением.'],
        [14, 'divine_strike_2', 'Божественный удар (2d8)', 'Divine Strike (2d8)', 'Дополнительный урон Божественного удара возрастает до 2d8 излучением.', { upgrades: 'divine_strike' }],
        [17, 'supreme_healing', 'Высшее исцеление', 'Supreme Healing', 'Когда заклинание велит бросать кости лечения, вы берёте максимальное значение каждой кости.'],
      ],
    },
  ],
};
