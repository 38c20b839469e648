// Flat die silhouettes (SVG) for the dice picker and the roll log's tooltips. The markup is
// built only from the table below, never from caller data.
(function (root) {
  'use strict';

  const D10_EDGES = [
    ['polyline', '6,22 17,30 28,22 39,30 50,22'],
    ['line', '17,30 28,52'], ['line', '39,30 28,52'], ['line', '28,22 28,52', 0.3],
  ];

  // type → face outline, inner edges ([shape, points, opacity?]), label, label size.
  const SHAPES = {
    d4: { face: '28,6 52,48 4,48', edges: [['line', '28,6 28,48'], ['line', '4,48 40,27'], ['line', '52,48 16,27']], label: '4', size: 16 },
    d6: { face: '28,4 50,16 50,40 28,52 6,40 6,16', edges: [['polyline', '6,16 28,28 50,16'], ['line', '28,28 28,52']], label: '6', size: 14 },
    d8: { face: '28,4 50,28 28,52 6,28', edges: [['line', '6,28 50,28'], ['line', '28,4 28,52', 0.3]], label: '8', size: 16 },
    d10: { face: '28,4 50,22 28,52 6,22', edges: D10_EDGES, label: '10', size: 12 },
    d12: {
      face: '28,4 51,21 42,47 14,47 5,21',
      edges: [['polygon', '28,17 41,26 36,40 20,40 15,26'], ['line', '28,4 28,17'], ['line', '51,21 41,26'],
        ['line', '42,47 36,40'], ['line', '14,47 20,40'], ['line', '5,21 15,26']],
      label: '12', size: 12,
    },
    d20: {
      face: '28,3 50,16 50,40 28,53 6,40 6,16',
      edges: [['polygon', '28,14 44,40 12,40'], ['line', '28,14 28,4'], ['line', '44,40 50,40'], ['line', '12,40 6,40'],
        ['line', '28,14 50,16'], ['line', '28,14 6,16'], ['line', '44,40 28,52'], ['line', '12,40 28,52']],
      label: '20', size: 14,
    },
    d100: { face: '28,5 50,22 28,51 6,22', edges: D10_EDGES, label: '%', size: 14 },
  };

  function polygonCentroid(points) {
    const pts = String(points == null ? '' : points).trim().split(/\s+/).map((pair) => {
      const [x, y] = pair.split(',').map(Number);
      return { x, y };
    }).filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y));
    if (!pts.length) return { x: 0, y: 0 };
    let area = 0;
    let cx = 0;
    let cy = 0;
    for (let i = 0; i < pts.length; i++) {
      const a = pts[i];
      const b = pts[(i + 1) % pts.length];
      const cross = a.x * b.y - b.x * a.y;
      area += cross;
      cx += (a.x + b.x) * cross;
      cy += (a.y + b.y) * cross;
    }
    area /= 2;
    if (area === 0) {
      return { x: pts.reduce((s, p) => s + p.x, 0) / pts.length, y: pts.reduce((s, p) => s + p.y, 0) / pts.length };
    }
    return { x: cx / (6 * area), y: cy / (6 * area) };
  }

  function edgeMarkup([shape, points, opacity]) {
    const fade = opacity === undefined ? '' : ' opacity="' + opacity + '"';
    if (shape === 'line') {
      const [a, b] = points.split(' ').map((p) => p.split(','));
      return '<line class="ndice__edge" x1="' + a[0] + '" y1="' + a[1] + '" x2="' + b[0] + '" y2="' + b[1] + '"' + fade + '/>';
    }
    return '<' + shape + ' class="ndice__edge" points="' + points + '"' + fade + '/>';
  }

  function renderDie(type, size) {
    if (typeof type !== 'string' || !Object.prototype.hasOwnProperty.call(SHAPES, type)) return '';
    const shape = SHAPES[type];
    const px = typeof size === 'number' && size > 0 ? size : 56;
    const c = polygonCentroid(shape.face);
    return '<svg class="ndice__svg" width="' + px + '" height="' + px + '" viewBox="0 0 56 56" aria-hidden="true" focusable="false">'
      + '<polygon class="ndice__face" points="' + shape.face + '"/>'
      + shape.edges.map(edgeMarkup).join('')
      + '<text class="ndice__num" x="' + c.x.toFixed(2) + '" y="' + c.y.toFixed(2) + '" text-anchor="middle"'
      + ' dominant-baseline="central" font-size="' + shape.size + '">' + shape.label + '</text></svg>';
  }

  const NymraDice = {
    TYPES: Object.keys(SHAPES),
    renderDie,
    _polygonCentroid: polygonCentroid,
  };

  root.NymraDice = NymraDice;
  if (typeof module !== 'undefined' && module.exports) module.exports = NymraDice;
})(typeof window !== 'undefined' ? window : globalThis);
