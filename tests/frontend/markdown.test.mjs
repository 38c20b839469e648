import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const Md = require('../../public/sheet/markdown.js');

test('the block and inline rules', () => {
  const cases = [
    ['# Имя', '<h2>Имя</h2>'],
    ['## Имя', '<h3>Имя</h3>'],
    ['### Имя', '<h4>Имя</h4>'],
    ['#### Имя', '<p>#### Имя</p>'],
    ['#Имя\n# ', '<p>#Имя</p><p>#</p>'],
    ['- один\n* два', '<ul><li>один</li><li>два</li></ul>'],
    ['- один\n\n- два', '<ul><li>один</li></ul><ul><li>два</li></ul>'],
    ['- один\nтекст', '<ul><li>один</li></ul><p>текст</p>'],
    ['строка раз\nстрока два', '<p>строка раз</p><p>строка два</p>'],
    ['**жирно** *курсив* `код`', '<p><strong>жирно</strong> <em>курсив</em> <code>код</code></p>'],
    ['`*звёзды*`', '<p><code><em>звёзды</em></code></p>'],
    ['a < b & "c" \'d\' <script>', '<p>a &lt; b &amp; &quot;c&quot; &#39;d&#39; &lt;script&gt;</p>'],
    ['[ссылка](http://x) ![](y.png)', '<p>[ссылка](http://x) ![](y.png)</p>'],
    ['строка   \n\n', '<p>строка</p>'],
    ['', ''], ['  \n ', ''], [null, ''], [undefined, ''],
    [42, '<p>42</p>'],
    [{ a: '<b>' }, '<p>{&quot;a&quot;:&quot;&lt;b&gt;&quot;}</p>'],
  ];
  for (const [input, html] of cases) assert.equal(Md.renderMarkdown(input), html, JSON.stringify(input));
});

test('the number field shows a stored value as text', () => {
  assert.deepEqual([null, undefined, 5, 'x', [1]].map(Md.fieldText), ['', '', '5', 'x', '[1]']);
});
