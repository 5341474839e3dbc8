// What the site's tests in Chromium share (screens_test.mjs,
// lighthouse.mjs): the site served on 127.0.0.1, Debian's chromium and
// its flags, steps that fail with a reason, and the game's state through
// the page's test hook.
import { spawn } from 'node:child_process';

export class Failure extends Error {}
export function check(ok, why) {
  if (!ok) throw new Failure(why);
}
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Chromium as the tests run it: Debian's, headless, no GPU, nothing
// fetched in the background.
export const chromium = '/usr/bin/chromium';
export const chromiumFlags = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
                              '--no-first-run', '--disable-background-networking',
                              '--disable-component-update', '--disable-sync'];

// The site as a player gets it: Python's static server on 127.0.0.1, on a
// port it picks itself and names on its first line. Resolves to
// { url, stop }; the server is in `servers` from the moment it is spawned,
// so that stopAll ends it however its start goes.
const servers = new Set();
export function serve(site) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '--bind', '127.0.0.1',
                                   '--directory', site, '0'],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  servers.add(server);
  const stop = () => {
    servers.delete(server);
    server.kill();
  };
  return new Promise((resolve, reject) => {
    let said = '';
    const late = setTimeout(() => reject(new Error('the web server named no port within 10 s')), 10000);
    server.stdout.on('data', (d) => {
      said += d;
      const m = said.match(/port (\d+)/);
      if (m) {
        clearTimeout(late);
        resolve({ url: `http://127.0.0.1:${m[1]}/`, stop });
      }
    });
    server.stderr.on('data', () => {});
    server.on('error', (e) => reject(new Error(`couldn't start the web server: ${e.message}`)));
    server.on('exit', (code, signal) => reject(new Error(`the web server stopped (${code ?? signal}): ${said}`)));
  });
}
export function stopServers() {
  for (const server of servers) server.kill();
  servers.clear();
}

// The test's name and the step it is in, for its messages; a signal from
// outside (the script's clean-up, CTest's time limit) ends the servers and
// whatever `stop` ends (puppeteer's own exit handler ends its Chromium).
let testName = 'web', stepName = 'start-up';
export function named(name, stop = () => {}) {
  testName = name;
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    process.on(signal, () => {
      console.error(`${testName}: ended by ${signal} in step '${stepName}'`);
      stopServers();
      stop();
      process.exit(2);
    });
  }
}
export function step(name) {
  stepName = name;
  console.log(`${testName}: ${name}`);
}
export function failed(e) {
  console.error(`${testName}: FAILED in step '${stepName}': ${e instanceof Failure ? e.message : e.stack}`);
}

// Timing figures against their budgets: kept in `budgets` and printed with
// their verdicts; a miss is listed in `missed`, which fails the run at
// its end only when the budgets are enforced (TUMBRIK_WEB_BUDGETS=1): beside
// other tests on a busy machine they tell of the load, not of the site.
export const enforceBudgets = process.env.TUMBRIK_WEB_BUDGETS === '1';
export const missed = [];
export function budget(budgets, name, measured, unit, limit, ok) {
  const verdict = ok ? 'ok' : 'MISSED';
  budgets[name] = { measured, unit, budget: limit, verdict };
  console.log(`${testName}: ${name}: ${measured} ${unit}, budget ${limit}: ${verdict}`);
  if (!ok) missed.push(`${name}: ${measured} ${unit}, budget ${limit}`);
}
export function checkBudgets() {
  if (!enforceBudgets) return;
  step('the timing budgets (TUMBRIK_WEB_BUDGETS=1)');
  check(missed.length === 0, `budgets missed:\n  ${missed.join('\n  ')}`);
}

// ==== The game through the page's test hook ====

export const state = (page) => page.evaluate(() => JSON.parse(UTF8ToString(Module._web_state())));

// Wait up to ms for the game's state to satisfy want.
export async function until(page, ms, want, why) {
  const end = Date.now() + ms;
  let s;
  while (Date.now() < end) {
    s = await state(page);
    if (want(s)) return s;
    await sleep(20);
  }
  throw new Failure(`${why} (state ${JSON.stringify(s)})`);
}
