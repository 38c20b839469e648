import { thirdCasterRows } from './index.mjs';

export default {
  id: 'fighter',
  name_ru: 'Воин',
  name_en: 'Fighter',
  primary_abilities: ['strength', 'dexterity'],
  description_ru: 'Мастер оружия и доспехов, выносливый и неутомимый в бою.',
  asi_levels: [4, 6, 8, 12, 14, 16, 19],
  equipment_choices: [
    { choose: 1, options: [[{ id: 'chain_mail', quantity: 1 }], [{ id: 'leather_armor', quantity: 1 }, { id: 'longbow', quantity: 1 }, { id: 'arrows_20', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'martial_weapon', quantity: 1 }, { id: 'shield', quantity: 1 }], [{ id: 'martial_weapon', quantity: 1 }, { id: 'martial_weapon', quantity: 1 }]] },
    { choose: 1, options: [[{ id: 'light_crossbow', quantity: 1 }, { id: 'bolts_20', quantity: 1 }], [{ id: 'handaxe', quantity: 2 }]] },
    { choose: 1, options: [[{ id: 'dungeoneers_pack', quantity: 1 }], [{ id: 'explorers_pack', quantity: 1 }]] },
  ],
  fixed_starting_equipment: [],
  features: [
    [1, 'fighting_style', 'Боевой стиль', 'Fighting Style', 'Выберите стиль: стрельба (+2 к дальним атакам), защита (+1 КД в доспехе), дуэль (+2 урона одноручным оружием без второго), сражение большим оружием (переброс 1 и 2 на костях урона), оборона (реакцией помеха атаке по соседу) или сражение двумя оружиями (модификатор к урону второй атаки).'],
    [1, 'second_wind', 'Второе дыхание', 'Second Wind', 'Бонусным действием вы восстанавливаете 1d10 + уровень воина хитов.', { uses: '1/short_rest' }],
    [2, 'action_surge', 'Всплеск действий', 'Action Surge', 'В свой ход вы совершаете одно дополнительное действие.', { uses: '1/short_rest' }],
    [3, 'martial_archetype', 'Воинский архетип', 'Martial Archetype', 'Вы выбираете архетип, который даёт особенности на 3, 7, 10, 15 и 18 уровнях.'],
    [5, 'extra_attack', 'Дополнительная атака', 'Extra Attack', 'Действием «Атака» вы совершаете две атаки вместо одной.'],
    [9, 'indomitable', 'Упорный', 'Indomitable', 'Проваленный спасбросок можно перебросить; нужно взять новый результат.', { uses: '1/long_rest' }],
    [11, 'extra_attack_2', 'Дополнительная атака (3 атаки)', 'Extra Attack (3 attacks)', 'Действием «Атака» вы совершаете три атаки.', { upgrades: 'extra_attack' }],
    [13, 'indomitable_2', 'Упорный: 2 раза', 'Indomitable (2 uses)', 'Переброс спасброска доступен дважды между длинными отдыхами.', { uses: '2/long_rest', upgrades: 'indomitable' }],
    [17, 'action_surge_2', 'Всплеск действий: 2 раза', 'Action Surge (2 uses)', 'Всплеск действий доступен дважды между отдыхами, но не более одного раза за ход.', { uses: '2/short_rest', upgrades: 'action_surge' }],
    [17, 'indomitable_3', 'Упорный: 3 раза', 'Indomitable (3 uses)', 'Переброс спасброска доступен трижды между длинными отдыхами.', { uses: '3/long_rest', upgrades: 'indomitable' }],
    [20, 'extra_attack_3', 'Дополнительная атака (4 атаки)', 'Extra Attack (4 attacks)', 'Действием «Атака» вы совершаете четыре атаки.', { upgrades: 'extra_attack' }],
  ],
  subclasses: [
    {
      id: 'champion', name_ru: 'Чемпион', name_en: 'Champion', level: 3,
      description_ru: 'Воплощение физического совершенства: чаще наносит критические удары и крепче держится.',
      description_en: 'Raw physical excellence: more critical hits and staying power.',
      features: [
        [3, 'improved_critical', 'Улучшенный критический удар', 'Improved Critical', 'Атаки оружием попадают критически при выпадении 19 или 20.'],
        [7, 'remarkable_athlete', 'Выдающийся атлет', 'Remarkable Athlete', 'К проверкам Силы, Ловкости и Телосложения без владения вы добавляете половину бонуса мастерства (с округлением вверх); дальность прыжка с разбега растёт на модификатор Силы в футах.'],
        [10, 'additional_fighting_style', 'Дополнительный боевой стиль', 'Additional Fighting Style', 'Вы выбираете второй боевой стиль.'],
        [15, 'superior_critical', 'Превосходный критический удар', 'Superior Critical', 'Атаки оружием попадают критически при выпадении 18–20.'],
        [18, 'survivor', 'Уцелевший', 'Survivor', 'В начале своего хода, если у вас не больше половины хитов и больше 0, вы восстанавливаете 5 + модификатор Телосложения хитов.'],
      ],
    },
    {
      id: 'eldritch_knight', name_ru: 'Мистический рыцарь', name_en: 'Eldritch Knight', level: 3,
      description_ru: 'Воин, дополняющий мастерство оружия заклинаниями ограждения и воплощения.',
      description_en: 'A warrior who adds abjuration and evocation spells to weapon mastery.',
      spell_slots: thirdCasterRows(2),
      features: [
        [3, 'spellcasting', 'Использование заклинаний', 'Spellcasting', 'Вы колдуете заклинания волшебника, используя Интеллект. Известных заклинаний немного, и почти все они должны быть из школ ограждения и воплощения.'],
        [3, 'weapon_bond', 'Связь с оружием', 'Weapon Bond', 'Ритуалом за час вы связываете с собой до двух видов оружия: вас нельзя обезоружить, а бонусным действием связанное оружие возвращается в руку.'],
        [7, 'war_magic', 'Военная магия', 'War Magic', 'Использовав действие на заговор, вы можете бонусным действием совершить одну атаку оружием.'],
        [10, 'eldritch_strike', 'Мистический удар', 'Eldritch Strike', 'Попав по существу оружием, вы даёте ему помеху на следующий спасбросок от вашего заклинания до конца вашего следующего хода.'],
        [15, 'arcane_charge', 'Магический рывок', 'Arcane Charge', 'Используя Всплеск действий, вы можете телепортироваться на расстояние до 30 футов в видимое свободное место.'],
        [18, 'improved_war_magic', 'Улучшенная военная магия', 'Improved War Magic', 'Использовав действие на заклинание, вы можете бонусным действием совершить одну атаку оружием.', { upgrades: 'war_magic' }],
      ],
    },
  ],
};
