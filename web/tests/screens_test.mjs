// The site on every screen, in Debian's chromium, headless, through the
// DevTools protocol: phones (small and large, upright and sideways), a
// tablet and desktop windows emulated, each checked for a game that is
// whole, in view, as large as the budgets ask and sharp; a whole game
// played by touch alone, upright and sideways; fullscreen; the page
// hidden behind another tab; a stalled main thread; the manifest, its
// icons and Chromium's installability report; a second visit with the
// network cut; and a new build taking over from the old. Screenshots of
// every device and step go to the artefacts folder, the figures to
// metrics.json.
//
//   node screens_test.mjs <site folder> <artefacts folder> <profile folder> <repository root>
//
// The layout budgets fail the test on every run; the timing figures with
// the CPU slowed 4 times (a low-end phone) are recorded with their
// verdicts and fail it only with TUMBRIK_WEB_BUDGETS=1.
import { createHash } from 'node:crypto';
import { appendFileSync, cpSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { args, budget, canvasShot, check, checkBudgets, differ, im, launch, listen, named, passesPerSecond,
         runTest, serve, shot, sleep, state, step, until } from './harness.mjs';

const [site, art, profile, root] =
  args('node screens_test.mjs <site folder> <artefacts folder> <profile folder> <repository root>');
named('web_screens');
const metrics = { devices: {}, budgets: {} };
const problems = [];   // console errors and warnings, page errors, failed requests
let browser, url;

// ==== Pictures ====

// The colours of a picture (or of the part `crop` of it) as '#rrggbb'.
function colours(path, crop) {
  const text = im([path, ...(crop ? ['-crop', crop, '+repage'] : []), '-alpha', 'off',
                   '-unique-colors', '-depth', '8', 'txt:-']);
  return new Set(text.match(/#[0-9A-F]{6}/gi).map((c) => c.toUpperCase()));
}

// ==== Pages ====

// A page that reports its problems, on the device (or the plain window).
async function open(device) {
  const page = await browser.newPage();
  await page.bringToFront();
  listen(page, problems);
  if (device) {
    await page.setViewport({ width: device.width, height: device.height, deviceScaleFactor: device.ratio,
                             isMobile: !!device.touch, hasTouch: !!device.touch,
                             isLandscape: device.width > device.height });
    if (device.touch) {
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    }
  }
  return page;
}

async function load(page, at = url) {
  await page.goto(at, { waitUntil: 'load' });
  await page.waitForFunction(() => window.Module && Module.passes > 0, { timeout: 20000 });
}

// Where everything is on the page, in CSS pixels.
const layout = (page) => page.evaluate(() => {
  const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, w: r.width, h: r.height }; };
  const root = document.documentElement;
  const canvas = document.getElementById('canvas');
  return {
    width: root.clientWidth, height: root.clientHeight, ratio: devicePixelRatio,
    scrollWidth: root.scrollWidth, scrollHeight: root.scrollHeight,
    canvas: box(canvas), title: box(document.querySelector('h1')),
    rendering: getComputedStyle(canvas).imageRendering,
    buttons: [...document.querySelectorAll('.pad button')].map((b) => ({
      key: b.dataset.key, label: b.getAttribute('aria-label'), text: b.textContent.trim(),
      shown: getComputedStyle(b).display !== 'none' && b.getClientRects().length > 0,
      select: getComputedStyle(b).userSelect, touch: getComputedStyle(b).touchAction, ...box(b) })),
    fullscreen: box(document.querySelector('[data-action="fullscreen"]')),
  };
});

const inside = (b, l) => b.x >= -0.01 && b.y >= -0.01 && b.x + b.w <= l.width + 0.01 && b.y + b.h <= l.height + 0.01;
const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
const at = (b) => [b.x + b.w / 2, b.y + b.h / 2];

// The keys the touch buttons stand for, as KeyboardEvent.key.
const padKeys = ['F2', 'F3', 'ArrowLeft', 'ArrowRight', 'ArrowDown', ' '];

// ==== Every screen: whole, in view, large and sharp ====

const devices = [
  { name: 'small-phone-upright', width: 320, height: 568, ratio: 2, touch: true },
  { name: 'small-phone-sideways', width: 568, height: 320, ratio: 2, touch: true },
  { name: 'phone-upright', width: 390, height: 844, ratio: 3, touch: true, minWidth: 351 },
  { name: 'phone-sideways', width: 844, height: 390, ratio: 3, touch: true, minHeight: 331 },
  { name: 'tablet', width: 820, height: 1180, ratio: 2, touch: true },
  { name: 'desktop', width: 1920, height: 1080, ratio: 1, minWidth: 1160, minHeight: 800 },
  { name: 'desktop-ratio-2', width: 1920, height: 1080, ratio: 2, minWidth: 1160, minHeight: 800 },
  { name: 'desktop-4k', width: 3840, height: 2160, ratio: 1 },
];

function checkLayout(d, l) {
  const c = l.canvas;
  check(inside(c, l), `${d.name}: the game is cut off: ${JSON.stringify(c)} in ${l.width} x ${l.height}`);
  check(inside(l.title, l), `${d.name}: the title is out of view: ${JSON.stringify(l.title)}`);
  check(l.scrollWidth <= l.width && l.scrollHeight <= l.height,
        `${d.name}: the page scrolls: ${l.scrollWidth} x ${l.scrollHeight} in ${l.width} x ${l.height}`);
  check(Math.abs(c.w / c.h - 580 / 400) < 0.01, `${d.name}: the game is ${c.w} x ${c.h}, not 580 : 400`);
  check(!d.minWidth || c.w >= d.minWidth, `${d.name}: the game is ${c.w} wide, budget at least ${d.minWidth}`);
  check(!d.minHeight || c.h >= d.minHeight, `${d.name}: the game is ${c.h} tall, budget at least ${d.minHeight}`);
  const upscaled = c.w * l.ratio >= 580 - 0.5;
  check(l.rendering === (upscaled ? 'pixelated' : 'auto'),
        `${d.name}: the game is drawn ${l.rendering} at ${c.w * l.ratio / 580} screen pixels a pixel`);
  check(inside(l.fullscreen, l), `${d.name}: the fullscreen button is out of view`);
  if (!d.touch) {
    check(l.buttons.every((b) => !b.shown), `${d.name}: touch buttons on a screen without touch`);
    return;
  }
  check(JSON.stringify(l.buttons.map((b) => b.key).sort()) === JSON.stringify([...padKeys].sort()),
        `${d.name}: the buttons' keys are ${JSON.stringify(l.buttons.map((b) => b.key))}`);
  for (const b of l.buttons) {
    const name = `${d.name}: the button for ${JSON.stringify(b.key)}`;
    check(b.shown && inside(b, l) && b.w >= 48 && b.h >= 48, `${name} is not 48 x 48 in view: ${JSON.stringify(b)}`);
    check(!overlap(b, c), `${name} lies over the game`);
    check(/^[A-Z][a-z]/.test(b.label) && /[a-zåäö]/.test(b.text), `${name} is not labelled: ${JSON.stringify(b)}`);
    check(b.select === 'none' && b.touch === 'none', `${name} selects text or scrolls: ${JSON.stringify(b)}`);
  }
}

// The game in play, its loop held so that the frame stands still; on the
// screen, each pixel of the game must be a block of the game's own colour:
// exactly the canvas scaled at a whole factor, only the canvas's colours
// at another factor above 1.
async function checkSharp(page, d, l) {
  await page.keyboard.press('F2');   // lifts the cover
  await page.keyboard.press('F2');
  await until(page, 3000, (s) => s.screen === 'b', `${d.name}: F2 did not start a game`);
  await sleep(400);
  await page.evaluate(() => Module.pauseMainLoop());
  await sleep(100);
  const drawn = await canvasShot(page, join(art, `${d.name}-canvas.png`));
  const screen = await shot(page, art, d.name);
  await page.evaluate(() => Module.resumeMainLoop());
  const r = l.ratio, c = l.canvas;
  const [x, y, w, h] = [c.x * r, c.y * r, c.w * r, c.h * r].map(Math.round);
  const crop = `${w}x${h}+${x}+${y}`;
  const factor = w / 580;
  metrics.devices[d.name] = { viewport: `${l.width} x ${l.height} at ${r}`, game: `${c.w} x ${c.h}`,
                              screenPixelsPerPixel: Math.round(factor * 1000) / 1000 };
  if (factor < 1) return;
  if (Number.isInteger(factor)) {
    const part = join(art, `${d.name}-screen.png`), scaled = join(art, `${d.name}-scaled.png`);
    im([screen, '-crop', crop, '+repage', part]);
    im([drawn, '-scale', `${w}x${h}`, scaled]);
    const n = differ(part, scaled);
    check(n === 0, `${d.name}: the game on screen differs in ${n} pixels from its canvas scaled ${factor} times`);
    return;
  }
  // At a fractional size the browser may round the edge either way:
  // the rim of one screen pixel is left out.
  const inner = `${w - 2}x${h - 2}+${x + 1}+${y + 1}`;
  const own = colours(drawn), seen = [...colours(screen, inner)].filter((k) => !own.has(k));
  check(seen.length === 0, `${d.name}: the game is blurred: ${seen.length} colours on screen that it never drew`);
}

// ==== Touch ====

// The button for a key, and SDL's state of that key (1 down, 0 up).
const button = async (page, key) => at((await layout(page)).buttons.find((b) => b.key === key));
const keyState = (page, code) => page.evaluate(
  (code) => HEAP8[SDL.keyboardState + SDL.lookupKeyCodeForEvent({ keyCode: code })], code);

async function tap(page, key) {
  const [x, y] = await button(page, key);
  const finger = await page.touchscreen.touchStart(x, y);
  await sleep(40);
  await finger.end();
  await sleep(40);
}

// A whole game by touch alone: the cover, F2, slides held, let go, slid
// off and cancelled, two fingers at once, a turn, the pause, drops to the
// game's end and a new game.
async function touchGame(page, d) {
  const cdp = await page.createCDPSession();
  await page.evaluate(() => {
    window.menus = [];
    addEventListener('contextmenu', (e) => setTimeout(() => menus.push(e.defaultPrevented)));
  });

  step(`${d.name}: a tap on the cover lifts it and starts the sound`);
  const cover = at((await layout(page)).canvas);
  await page.touchscreen.tap(...cover);
  await page.waitForFunction(() => document.getElementById('start').hidden && Module.mixer.context &&
                                   Module.mixer.context.state === 'running', { timeout: 5000 });
  check((await state(page)).screen === 'a', `${d.name}: the tap on the cover reached the game`);

  step(`${d.name}: F2 by touch`);
  await tap(page, 'F2');
  let s = await until(page, 2000, (t) => t.screen === 'b', `${d.name}: the F2 button did not start a game`);
  await sleep(300);

  step(`${d.name}: Left held slides; its key is down in SDL while held, up when lifted`);
  s = await state(page);
  let finger = await page.touchscreen.touchStart(...await button(page, 'ArrowLeft'));
  await sleep(400);
  check(await keyState(page, 37) === 1, `${d.name}: Left is not down in SDL's key state while held`);
  await finger.end();
  await sleep(60);
  const left = await state(page);
  check(left.x < s.x - 10, `${d.name}: Left held 400 ms moved the piece from x ${s.x} to ${left.x}`);
  check(await keyState(page, 37) === 0, `${d.name}: Left stayed down after the finger lifted`);
  await sleep(100);
  check((await state(page)).x === left.x, `${d.name}: the piece slid on after the finger lifted`);
  await shot(page, art, `${d.name}-left`);

  step(`${d.name}: a finger sliding off Right lets it go; a cancelled touch too`);
  finger = await page.touchscreen.touchStart(...await button(page, 'ArrowRight'));
  await sleep(200);
  await finger.move(...cover);
  await sleep(60);
  check(await keyState(page, 39) === 0, `${d.name}: Right stayed down after the finger slid off`);
  const off = await state(page);
  await sleep(100);
  check((await state(page)).x === off.x, `${d.name}: the piece slid on after the finger slid off Right`);
  await finger.end();
  const [rx, ry] = await button(page, 'ArrowRight');
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: rx, y: ry }] });
  await sleep(100);
  check(await keyState(page, 39) === 1, `${d.name}: Right is not down in SDL's key state while held`);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  await sleep(60);
  check(await keyState(page, 39) === 0, `${d.name}: Right stayed down after the touch was cancelled`);

  step(`${d.name}: two fingers: Right held while another finger turns`);
  s = await state(page);
  const hold = await page.touchscreen.touchStart(...await button(page, 'ArrowRight'));
  await sleep(150);
  const turn = await page.touchscreen.touchStart(...await button(page, 'ArrowDown'));
  await sleep(60);
  await turn.end();
  await sleep(250);
  check(await keyState(page, 39) === 1, `${d.name}: Right was let go when the other finger lifted`);
  await hold.end();
  await sleep(60);
  const both = await state(page);
  const after = { n: 'w', w: 's', s: 'o', o: 'n' }[s.rot];
  check(both.x > s.x + 10 && both.rot === after,
        `${d.name}: Right held with a turn moved x ${s.x} -> ${both.x}, rot ${s.rot} -> ${both.rot}`);
  await shot(page, art, `${d.name}-two-fingers`);

  step(`${d.name}: the pause button pauses and resumes`);
  await tap(page, 'F3');
  s = await until(page, 1000, (t) => t.paus === 'i', `${d.name}: the pause button did not pause`);
  await sleep(300);
  check((await state(page)).y === s.y, `${d.name}: the piece fell while paused`);
  await shot(page, art, `${d.name}-paused`);
  await tap(page, 'F3');
  await until(page, 1000, (t) => t.paus === 'o', `${d.name}: the pause button did not resume`);

  step(`${d.name}: a long press and a double tap select nothing, zoom nothing, open no menu`);
  finger = await page.touchscreen.touchStart(...await button(page, 'ArrowDown'));
  await sleep(900);
  await finger.end();
  await tap(page, 'ArrowDown');
  await tap(page, 'ArrowDown');
  const quiet = await page.evaluate(() => ({ menus, selected: String(getSelection()), scale: visualViewport.scale,
                                             scrolled: scrollX + scrollY }));
  check(quiet.menus.every((p) => p) && quiet.selected === '' && quiet.scale === 1 && quiet.scrolled === 0,
        `${d.name}: the buttons acted on the page: ${JSON.stringify(quiet)}`);

  step(`${d.name}: drops by touch to the game's end`);
  // A landing shows as a change of the board's filled cells.
  const filled = async () => ((await board(page)).match(/#/g) || []).length;
  let drops = 0;
  s = await state(page);
  while (s.screen === 'b' && drops < 80) {
    const before = await filled();
    await tap(page, ' ');
    drops++;
    const end = Date.now() + 3000;
    while ((s = await state(page)).screen === 'b' && await filled() === before && Date.now() < end) await sleep(20);
    check(s.screen !== 'b' || await filled() !== before,
          `${d.name}: the drop button did not land the piece (drop ${drops}, state ${JSON.stringify(s)})`);
    if (drops === 4) await shot(page, art, `${d.name}-playing`);
    await sleep(150);
    s = await state(page);
  }
  check(s.screen === 'c', `${d.name}: no game over after ${drops} drops`);
  await shot(page, art, `${d.name}-game-over`);

  step(`${d.name}: a new game by touch`);
  await tap(page, 'F2');
  await until(page, 2000, (t) => t.screen === 'b' && t.points === 0, `${d.name}: the F2 button did not start again`);
  check((await layout(page)).scrollHeight <= d.height, `${d.name}: the page scrolled`);
}

// ==== Fullscreen ====

// The whole page fullscreen by its button, the game fitted to the screen,
// and the page as it was on leaving; a phone asks for landscape.
async function fullscreen(page, name) {
  await page.evaluate(() => {
    window.asked = [];
    if (screen.orientation && screen.orientation.lock) {
      const lock = screen.orientation.lock.bind(screen.orientation);
      screen.orientation.lock = (o) => { asked.push(o); return lock(o); };
    }
  });
  const before = await layout(page);
  await page.click('[data-action="fullscreen"]');
  await page.waitForFunction(() => document.fullscreenElement === document.documentElement, { timeout: 3000 });
  await sleep(300);
  const full = await layout(page);
  check(inside(full.canvas, full) && inside(full.title, full),
        `${name}: fullscreen cut the game off: ${JSON.stringify(full.canvas)} in ${full.width} x ${full.height}`);
  check(full.canvas.w >= 0.75 * full.width || full.canvas.h >= 0.75 * full.height,
        `${name}: the game is not fitted to the fullscreen ${full.width} x ${full.height}: ${JSON.stringify(full.canvas)}`);
  await shot(page, art, `${name}-fullscreen`);
  const asked = await page.evaluate(() => window.asked);
  await page.click('[data-action="fullscreen"]');
  await page.waitForFunction(() => !document.fullscreenElement, { timeout: 3000 });
  await sleep(300);
  const back = await layout(page);
  check(JSON.stringify(back.canvas) === JSON.stringify(before.canvas),
        `${name}: leaving fullscreen left the game at ${JSON.stringify(back.canvas)}, not ${JSON.stringify(before.canvas)}`);
  metrics.fullscreen = metrics.fullscreen || {};
  metrics.fullscreen[name] = { screen: `${full.width} x ${full.height}`, game: `${full.canvas.w} x ${full.canvas.h}`,
                               askedFor: asked };
  return asked;
}

// ==== Out of sight, and a stalled main thread ====

// Columns 1 to 18 of rows 12 to 18 filled: a pile the falling piece would
// be carried into by one long pass.
const pile = (page) => page.evaluate(() => {
  for (let r = 12; r <= 18; r++) HEAP8.fill(98 /* 'b' */, Module._web_board() + r * 20 + 1, Module._web_board() + r * 20 + 19);
});
const board = (page) => page.evaluate(() => Array.from(HEAP8.subarray(Module._web_board(), Module._web_board() + 380),
                                                         (v) => (v === 98 ? '#' : '.')).join(''));
const picture = (b) => b.match(/.{20}/g).join('\n  ');
const soundState = (page) => page.evaluate(() => Module.mixer.context && Module.mixer.context.state);

async function newGameOnPile(page) {
  await page.keyboard.press('F2');
  await until(page, 2000, (t) => t.screen === 'b' && t.paus === 'o', 'F2 did not start a running game');
  await sleep(300);
  await pile(page);
  await sleep(100);
  return [await state(page), await board(page)];
}

function samePlace(name, was, now, wasBoard, nowBoard) {
  check(Math.abs(now.y - was.y) <= 9 && now.x === was.x && now.variant === was.variant,
        `${name}: the piece moved from (${was.x}, ${was.y}) to (${now.x}, ${now.y})`);
  check(nowBoard === wasBoard, `${name}: the board changed from\n  ${picture(wasBoard)}\nto\n  ${picture(nowBoard)}`);
}

async function hidden(page) {
  step('the title behind another tab: only the sound is held');
  await page.waitForFunction(() => Module.mixer.context && Module.mixer.context.state === 'running',
                             { timeout: 5000 });
  const other = await browser.newPage();
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, { timeout: 3000 });
  await sleep(300);
  check(await soundState(page) === 'suspended', 'the sound played on behind another tab');
  await page.bringToFront();
  await page.waitForFunction(() => !document.hidden && Module.mixer.context.state === 'running', { timeout: 3000 });
  const title = await state(page);
  check(title.screen === 'a' && title.paus === 'o', `the title screen was paused: ${JSON.stringify(title)}`);

  step('a game over a pile behind another tab for 6 s: paused, the piece where it was, the sound held');
  const [, wasBoard] = await newGameOnPile(page);
  await page.evaluate(() => document.addEventListener('visibilitychange', () => {
    window.atHiding = { passes: Module.passes, state: JSON.parse(UTF8ToString(Module._web_state())) };
  }, { once: true }));
  await other.bringToFront();
  await page.waitForFunction(() => document.hidden, { timeout: 3000 });
  await sleep(6000);
  const { passes, state: was } = await page.evaluate(() => window.atHiding);
  check(await soundState(page) === 'suspended', 'the sound played on behind another tab');
  const away = await page.evaluate(() => Module.passes) - passes;
  await page.bringToFront();
  await page.waitForFunction(() => !document.hidden, { timeout: 3000 });
  const back = await until(page, 2000, (t) => t.paus === 'i', 'the game was not paused behind another tab');
  samePlace('behind another tab', was, back, wasBoard, await board(page));
  await page.waitForFunction(() => Module.mixer.context.state === 'running', { timeout: 3000 });
  await sleep(300);
  check((await state(page)).y === back.y, 'the piece fell on the pause screen');
  await shot(page, art, 'back-from-another-tab');

  step('F3 resumes the game');
  await page.keyboard.press('F3');
  await until(page, 1000, (t) => t.paus === 'o', 'F3 did not resume');
  await sleep(300);
  check((await state(page)).y > back.y, 'the piece does not fall after F3');
  metrics.hidden = { passesWhileHidden: away, movedPx: Math.round((back.y - was.y) * 100) / 100 };
  await other.close();
}

async function stall(page) {
  step('the main thread stalled 6 s over a pile: the piece moves no more than 9 pixels');
  const [, wasBoard] = await newGameOnPile(page);
  // Where the piece was is read in the same task as the stall, so that no
  // pass of a busy machine comes between them: what moves it is the first
  // pass after the stall alone.
  const [was, now] = await page.evaluate(async () => {
    const read = () => JSON.parse(UTF8ToString(Module._web_state()));
    const before = read(), passes = Module.passes, end = performance.now() + 6000;
    while (performance.now() < end);
    while (Module.passes === passes) await new Promise((r) => setTimeout(r, 0));
    return [before, read()];
  });
  check(now.screen === 'b', `the stall ended the game: ${JSON.stringify(now)}`);
  samePlace('after a 6 s stall', was, now, wasBoard, await board(page));
  metrics.stall = { movedPx: Math.round((now.y - was.y) * 100) / 100 };
  await shot(page, art, 'after-a-stall');
}

// ==== Installable and offline ====

// sha256sum of each file, in the build's order, then of that listing: the
// name of the build's cache (web/build.sh).
const siteFiles = ['index.html', 'index.js', 'index.wasm', 'index.data', 'manifest.webmanifest',
                   'tumbrik-192.png', 'tumbrik-512.png', 'tumbrik-maskable.png'];
function cacheName(dir = site) {
  const sum = (data) => createHash('sha256').update(data).digest('hex');
  const listing = siteFiles.map((f) => `${sum(readFileSync(join(dir, f)))}  ${f}\n`).join('');
  return `tumbrik-${sum(listing).slice(0, 16)}`;
}

async function manifest() {
  step('the manifest and its icons');
  const response = await fetch(new URL('manifest.webmanifest', url));
  check(response.ok && response.headers.get('content-type') === 'application/manifest+json',
        `the manifest is served as ${response.headers.get('content-type')}`);
  const m = await response.json();
  check(m.name === 'Tumbrik' && m.short_name && m.start_url && ['fullscreen', 'standalone'].includes(m.display) &&
        m.background_color && m.theme_color, `the manifest lacks a field: ${JSON.stringify(m)}`);
  const icon = (size, purpose) => m.icons.find((i) => i.sizes === `${size}x${size}` && (i.purpose || 'any') === purpose);
  check(icon(192, 'any') && icon(512, 'any') && icon(512, 'maskable'), `the icons are ${JSON.stringify(m.icons)}`);
  // 192 and 512: the 32-pixel emblem, each pixel a square of 6 and 16.
  const emblem = join(root, 'dist/icons/tumbrik-32.png');
  for (const size of [192, 512]) {
    const scaled = join(art, `emblem-${size}.png`);
    im([emblem, '-scale', `${size}x${size}`, scaled]);
    const n = differ(join(site, icon(size, 'any').src), scaled);
    check(n === 0, `the ${size} icon differs in ${n} pixels from the emblem scaled in whole pixels`);
  }
  // The maskable one: opaque, and nothing but its ground outside the
  // circle that every mask keeps (radius 40% of the icon): with that
  // circle painted over in the ground's colour, one colour is left.
  const maskable = join(site, icon(512, 'maskable').src);
  const [ground] = colours(maskable, '1x1+0+0');
  const covered = join(art, 'maskable-safe-zone-covered.png');
  im([maskable, '-fill', ground, '-draw', 'circle 256,256 256,51', covered]);
  const opaque = im([maskable, '-format', '%[opaque]', 'info:']);
  const left = colours(covered);
  check(opaque.toLowerCase() === 'true' && left.size === 1,
        `the maskable icon is not opaque or has more than its ground outside the safe circle: ${opaque}, ${[...left]}`);
  metrics.manifest = { display: m.display, icons: m.icons.map((i) => `${i.sizes} ${i.purpose || 'any'}`), ground };
}

// The game installs (Chromium's own report) and, after one visit, starts
// and plays with its server gone: everything from the service worker's
// cache, which is named by the build's content and holds every file.
async function offline() {
  step('the first visit: the service worker keeps every file under the build\'s name');
  // A server of its own: an origin that no page has visited yet.
  const server = await serve(site);
  const page = await open(null);
  await load(page, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  const kept = await page.evaluate(async () => {
    const names = await caches.keys();
    const files = await Promise.all(names.map(async (n) => (await (await caches.open(n)).keys()).map((r) => r.url)));
    return { names, files: files.flat() };
  });
  const name = cacheName();
  check(kept.names.length === 1 && kept.names[0] === name, `the caches are ${kept.names}, not ${name}`);
  for (const f of ['', ...siteFiles])
    check(kept.files.includes(server.url + f), `the cache lacks ${f || './'}: ${kept.files}`);

  step('Chromium finds the game installable');
  const cdp = await page.createCDPSession();
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, `installability errors: ${JSON.stringify(installabilityErrors)}`);
  const { errors } = await cdp.send('Page.getAppManifest');
  check(errors.length === 0, `the manifest's errors: ${JSON.stringify(errors)}`);
  metrics.offline = { cache: name, files: kept.files.length };

  step('the server gone, a second visit starts and plays');
  server.stop();
  await sleep(300);
  check(await fetch(server.url).then(() => false, () => true), 'the network was not cut: the server still answers');
  const again = await open(null);
  await load(again, server.url);
  await again.click('#start');
  await again.keyboard.press('F2');
  const s = await until(again, 3000, (t) => t.screen === 'b', 'F2 did not start a game offline');
  await sleep(500);
  check((await state(again)).y > s.y, 'the piece does not fall offline');
  await shot(again, art, 'offline');
  await again.close();
  await page.close();
}

// A new build published while a page of the old one is open: that page
// and a second visit keep the old build whole, the new one comes in
// beside it, and the next visit once the old pages are closed has the new
// build alone. The new build here is the site with its page changed, and
// its service worker's cache named by the changed content.
async function update() {
  step('a new build: the old one kept whole while its pages are open, the new one alone at the next visit');
  const dir = `${site}-update`;
  rmSync(dir, { recursive: true, force: true });
  cpSync(site, dir, { recursive: true });
  const server = await serve(dir);
  const first = await open(null);
  await load(first, server.url);
  await first.evaluate(() => navigator.serviceWorker.ready);
  const old = cacheName(dir);
  appendFileSync(join(dir, 'index.html'), '<!-- the next build -->\n');
  const next = cacheName(dir);
  writeFileSync(join(dir, 'sw.js'), readFileSync(join(dir, 'sw.js'), 'utf8').replace(old, next));
  // Python's server dates a file to the second and answers a revalidation
  // "not modified" while the file is no newer than that: a new build
  // written within the old one's second would never reach the browser, so
  // its files are dated a second on.
  const later = new Date(Date.now() + 1000);
  for (const f of ['index.html', 'sw.js']) utimesSync(join(dir, f), later, later);
  const second = await open(null);
  await load(second, server.url);
  check(!(await second.content()).includes('the next build'), 'a page got the new build while the old one was open');
  // A navigation makes the browser look for a new worker, but when is its
  // own affair; a site's page asks at once, as the player's reload would.
  await second.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await second.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration()).waiting,
                               { timeout: 20000 });
  const both = await second.evaluate(() => caches.keys());
  check(both.length === 2 && both.includes(old) && both.includes(next), `the caches are ${both}, not ${old} and ${next}`);
  await first.close();
  await second.close();
  await sleep(1000);   // the new worker takes over once no page of the old one is left
  const third = await open(null);
  await load(third, server.url);
  check((await third.content()).includes('the next build'), 'the next visit did not get the new build');
  const kept = await third.evaluate(() => caches.keys());
  check(kept.length === 1 && kept[0] === next, `after the update the caches are ${kept}, not ${next}`);
  metrics.update = { old, next };
  await third.close();
  server.stop();
}

// The first frame and the passes a second on the title screen, in the
// window the browser test uses, with the CPU slowed 4 times.
async function throttled() {
  step('the first frame and passes a second, CPU 4 times slower');
  const page = await open({ width: 640, height: 760, ratio: 1 });
  const cdp = await page.createCDPSession();
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  await load(page);
  const first = Math.round(await page.evaluate(() => Module.firstFrameAt));
  budget(metrics.budgets, 'first frame after navigation, CPU 4x slower', first, 'ms', 'at most 1500', first <= 1500);
  const rate = await passesPerSecond(page);
  budget(metrics.budgets, 'passes a second on the title screen, CPU 4x slower', rate, 'passes/s', 'at least 55',
         rate >= 55);
  await page.close();
}

// ==== The run ====

async function run() {
  step('serve the site and start Chromium');
  ({ url } = await serve(site));
  browser = await launch(profile, ['--disable-background-timer-throttling', '--window-size=1280,800'],
                         { defaultViewport: null });

  for (const d of devices) {
    step(`${d.name}: ${d.width} x ${d.height} at ${d.ratio}${d.touch ? ', touch' : ''}`);
    const page = await open(d);
    await load(page);
    const l = await layout(page);
    checkLayout(d, l);
    await checkSharp(page, d, l);
    await page.close();
  }

  for (const name of ['phone-upright', 'phone-sideways']) {
    const d = devices.find((e) => e.name === name);
    const page = await open(d);
    await load(page);
    await touchGame(page, d);
    step(`${name}: fullscreen, asking for landscape`);
    const asked = await fullscreen(page, name);
    check(asked.includes('landscape'), `${name}: fullscreen did not ask for landscape: ${JSON.stringify(asked)}`);
    await page.close();
  }

  const page = await open(null);
  await load(page);
  step('a desktop window: fullscreen');
  await fullscreen(page, 'window');
  await page.keyboard.press('F2');   // lifts the cover
  await hidden(page);
  await stall(page);
  await page.close();

  await manifest();
  await offline();
  await update();
  await throttled();

  step('the console is clean');
  check(problems.length === 0, `the pages reported:\n  ${problems.join('\n  ')}`);
  checkBudgets();
}

await runTest(run, art, metrics, problems);
