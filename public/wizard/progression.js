// Full progression of a class for the class preview: rows of level, proficiency bonus and
// feature names, and the feature cards by level.
(function (root) {
  'use strict';
  const M = root.NymraCharacterMath || require('../character_math.js');
  const W = (root.NymraWizard = root.NymraWizard || {});
  const esc = W.Rules.escapeHtml;

  const profBonusFor = M.proficiencyBonus;

  function featureName(f) { return (f && (f.name_ru || f.name_en || f.id)) || '?'; }

  function groupFeaturesByLevel(features) {
    const groups = {};
    for (const f of Array.isArray(features) ? features : []) {
      if (!f) continue;
      const l = parseInt(f.level, 10);
      if (!Number.isInteger(l) || l < 1 || l > 20) continue;
      (groups[l] = groups[l] || []).push(f);
    }
    return groups;
  }

  function clampMax(maxLevel) {
    const m = Number(maxLevel);
    if (!Number.isFinite(m) || m < 1) return 20;
    return Math.min(20, Math.floor(m));
  }

  function buildProgressionRows(features, maxLevel) {
    const groups = groupFeaturesByLevel(features);
    const rows = [];
    for (let l = 1; l <= clampMax(maxLevel); l++) {
      rows.push({ level: l, prof: profBonusFor(l), names: (groups[l] || []).map(featureName) });
    }
    return rows;
  }

  function buildProgressionTableHtml(rows) {
    const body = (rows || []).map((r) => '<tr><td>' + esc(r.level) + '</td><td>+' + esc(r.prof) + '</td><td>'
      + (r.names.length ? esc(r.names.join(', ')) : '—') + '</td></tr>').join('');
    return '<table class="wz-progression"><thead><tr><th>Ур.</th><th>ПБ</th><th>Особенности</th></tr></thead><tbody>'
      + body + '</tbody></table>';
  }

  function buildFeatureCardsHtml(features, maxLevel) {
    const groups = groupFeaturesByLevel(features);
    let html = '';
    for (let l = 1; l <= clampMax(maxLevel); l++) {
      if (!groups[l]) continue;
      html += '<div class="wz-level-block"><h4>Уровень ' + l + '</h4>' + groups[l].map((f) =>
        '<div class="wz-feature-card"><div class="wz-feature-name">' + esc(featureName(f)) + '</div><div class="wz-feature-desc">'
        + esc(f.description_ru || f.description_en || '(описание скоро появится)') + '</div></div>').join('') + '</div>';
    }
    return html;
  }

  W.Progression = { profBonusFor, groupFeaturesByLevel, buildProgressionRows, buildProgressionTableHtml, buildFeatureCardsHtml, featureName };
  if (typeof module !== 'undefined' && module.exports) module.exports = W.Progression;
})(typeof window !== 'undefined' ? window : globalThis);
