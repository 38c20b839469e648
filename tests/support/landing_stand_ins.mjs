// Stand-ins for the landing page's outside services in chromium: the web service's API at the
// page's API base and the Telegram login widget script, both answered by routes of the
// browser context (nothing leaves the machine); every other outside host is refused.
export const API_ORIGIN = 'https://api.nymra.app';
export const WIDGET_HOST = 'https://telegram.org';

// The widget stand-in: a button that reports `window.__tgUser` (or a fixed user) through the
// page's data-onauth callback, as the real widget does, and keeps its script attributes.
export const WIDGET_SCRIPT = `(function () {
  var me = document.currentScript;
  var button = document.createElement('button');
  button.type = 'button';
  button.className = 'tg-stand-in';
  button.textContent = 'Log in with Telegram';
  window.__widgetAttrs = {
    login: me.getAttribute('data-telegram-login'), size: me.getAttribute('data-size'),
    onauth: me.getAttribute('data-onauth'), access: me.getAttribute('data-request-access'), src: me.src,
  };
  button.addEventListener('click', function () {
    var user = window.__tgUser || { id: 42, first_name: 'Ира', username: 'ira', auth_date: 1700000000, hash: 'f00d' };
    new Function('user', me.getAttribute('data-onauth'))(user);
  });
  me.parentNode.insertBefore(button, me);
})();`;

function corsHeaders(request) {
  const origin = request.headers().origin || '*';
  return {
    'Access-Control-Allow-Origin': origin,
    'Access-Control-Allow-Credentials': 'true',
    'Access-Control-Allow-Methods': 'GET, POST',
    'Access-Control-Allow-Headers': 'Content-Type',
  };
}

// `api` maps "METHOD /path" to a handler (body) → {status, json | text}; unanswered paths get
// 404. Every request lands in the returned `calls` list as {method, path, body}.
export async function routeStandIns(context, { api = {}, widget = true } = {}) {
  const calls = [];
  await context.route(`${API_ORIGIN}/**`, async (route) => {
    const request = route.request();
    if (request.method() === 'OPTIONS') {
      await route.fulfill({ status: 204, headers: corsHeaders(request) });
      return;
    }
    const path = new URL(request.url()).pathname;
    const body = request.postData();
    calls.push({ method: request.method(), path, body: body ? JSON.parse(body) : null });
    const handler = api[`${request.method()} ${path}`];
    const answer = handler ? await handler(body ? JSON.parse(body) : null) : { status: 404, json: { error: 'not found' } };
    const text = answer.json !== undefined ? JSON.stringify(answer.json) : answer.text || '';
    await route.fulfill({
      status: answer.status,
      headers: { ...corsHeaders(request), 'Content-Type': answer.json !== undefined ? 'application/json' : 'text/plain' },
      body: text,
    });
  });
  await context.route(`${WIDGET_HOST}/**`, (route) => (widget
    ? route.fulfill({ status: 200, headers: { 'Content-Type': 'text/javascript' }, body: WIDGET_SCRIPT })
    : route.abort()));
  await context.route(/^https:\/\/fonts\./, (route) => route.abort());
  return calls;
}
