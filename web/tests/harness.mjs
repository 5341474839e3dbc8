// What the site's tests in Chromium share (browser_test.mjs,
// screens_test.mjs, lighthouse.mjs): the site served on 127.0.0.1,
// Debian's chromium and its flags, steps that fail with a reason, a
// test's end, the pages' problems, screenshots and pictures compared,
// and the game through the page's test hook.
import { execFileSync, spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

class Failure extends Error {}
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
// so that stopServers ends it however its start goes.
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

// The script's arguments, as many as its usage names in <>; short of
// them, the usage and exit 2.
export function args(usage) {
  const given = process.argv.slice(2);
  if (given.length < usage.match(/<[^>]+>/g).length) {
    console.error(`usage: ${usage}`);
    process.exit(2);
  }
  return given;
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
const enforceBudgets = process.env.TUMBRIK_WEB_BUDGETS === '1';
const missed = [];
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

// ==== A test in Chromium ====

// Debian's chromium under puppeteer, headless, with the flags above and
// the test's own; runTest closes it at the end.
let browser;
export async function launch(profile, args, options = {}) {
  browser = await puppeteer.launch({
    executablePath: chromium, headless: true, userDataDir: profile,
    args: [...chromiumFlags.filter((f) => f !== '--headless'), ...args], ...options,
  });
  return browser;
}

// The desktop page of the site's tests: a browser window of 800 x 900
// that keeps the game's timers going, one page of 640 x 760 in it, its
// problems listened for.
export async function openDesktopPage(profile, problems) {
  await launch(profile, ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                         '--window-size=800,900']);
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 760 });
  listen(page, problems);
  return page;
}

// The test's steps, then, passed or failed, its figures into metrics.json
// in the artefacts folder, the browser closed and the servers stopped;
// the process ends with 0 when the steps passed, 1 when not. A browser
// that does not answer is not waited for: puppeteer ends Chromium's whole
// process group when node exits.
export async function runTest(steps, art, metrics, problems) {
  let status = 0;
  try {
    await steps();
    console.log(`${testName}: passed: ${JSON.stringify(metrics)}`);
  } catch (e) {
    failed(e);
    if (problems.length) console.error(`${testName}: the pages reported:\n  ${problems.join('\n  ')}`);
    console.error(`${testName}: screenshots are in ${art}`);
    status = 1;
  } finally {
    writeFileSync(join(art, 'metrics.json'), JSON.stringify(metrics, null, 2) + '\n');
    if (browser) await Promise.race([browser.close().catch(() => {}), sleep(10000)]);
    stopServers();
  }
  process.exit(status);
}

// ==== Pages and pictures ====

// A page's console errors and warnings, page errors and failed requests
// go into `problems`: a clean console is one of the checks.
export function listen(page, problems) {
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn' || m.type() === 'warning')
      problems.push(`console ${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} ${r.failure()?.errorText}`));
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
}

// A screenshot of the page into the artefacts folder, numbered in the
// order taken there, so that the folder reads as the run went.
const shots = new Map();
export async function shot(page, art, name) {
  const n = (shots.get(art) ?? 0) + 1;
  shots.set(art, n);
  const path = join(art, `${String(n).padStart(3, '0')}-${name}.png`);
  await page.screenshot({ path });
  return path;
}

// The canvas's own pixels, exactly as the game drew them, as a PNG file.
export async function canvasShot(page, path) {
  const data = await page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
  writeFileSync(path, Buffer.from(data.split(',')[1], 'base64'));
  return path;
}

// ImageMagick 6 by the names Debian gives it (convert-im6.q16) where they
// are, for a plain `convert` may be another program; looked up once.
const magicks = {};
function magick(tool) {
  magicks[tool] ??= [`${tool}-im6.q16`, tool].find((c) => {
    try { execFileSync('sh', ['-c', `command -v ${c}`]); return true; } catch { return false; }
  });
  return magicks[tool];
}
export const im = (args) => execFileSync(magick('convert'), args, { encoding: 'utf8', maxBuffer: 1 << 26 });

// How many pixels of two pictures differ (ImageMagick's compare).
export function differ(a, b) {
  try {
    execFileSync(magick('compare'), ['-metric', 'AE', a, b, 'null:'], { stdio: ['ignore', 'ignore', 'pipe'] });
    return 0;
  } catch (e) {
    const n = parseFloat(String(e.stderr));
    if (Number.isNaN(n)) throw new Failure(`compare could not compare ${a} and ${b}: ${e.stderr}`);
    return n;
  }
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

// The game's passes a second over 3 s, to a tenth.
export async function passesPerSecond(page) {
  const p0 = await page.evaluate(() => [Module.passes, performance.now()]);
  await sleep(3000);
  const p1 = await page.evaluate(() => [Module.passes, performance.now()]);
  return Math.round((p1[0] - p0[0]) / ((p1[1] - p0[1]) / 1000) * 10) / 10;
}
