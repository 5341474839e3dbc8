// The web build played with a gamepad alone in Debian's chromium, headless:
// a pad without the standard mapping ignored, a standard one lifting the
// start cover, then Back, the stick, A, Start, the d-pad and B as a player
// uses them, a game to its end and another, and the pad unplugged while
// its stick holds a slide. The page's navigator.getGamepads is replaced
// before it loads by one that returns the test's pads, which the test
// changes between frames as a real pad would. Every step leaves a
// screenshot in the artefacts folder.
//
//   node pad_test.mjs <site folder> <artefacts folder> <profile folder>
import { args, check, named, openDesktopPage, runTest, serve, shot, sleep, state, step, until } from './harness.mjs';

const [site, art, profile] = args('node pad_test.mjs <site folder> <artefacts folder> <profile folder>');
named('web_gamepad');
const metrics = {};
const problems = [];

// Standard buttons: A 0, B 1, Back 8, Start 9, d-pad right 15.
const A = 0, B = 1, BACK = 8, START = 9, RIGHT = 15;

// The page's pads, in the page: testPads[i] is a pad or null.
function fakePads() {
  window.testPads = [];
  Navigator.prototype.getGamepads = function() { return window.testPads.slice(); };
  window.plugPad = function(index, mapping) {
    const buttons = [];
    for (let i = 0; i < 17; i++) buttons.push({ pressed: false, touched: false, value: 0 });
    window.testPads[index] = { id: `test pad ${index}`, index, connected: true, mapping,
                               axes: [0, 0, 0, 0], buttons, timestamp: performance.now() };
    const event = new Event('gamepadconnected');
    event.gamepad = window.testPads[index];
    window.dispatchEvent(event);
  };
}

const plug = (page, index, mapping) => page.evaluate((i, m) => window.plugPad(i, m), index, mapping);
const unplug = (page, index) => page.evaluate((i) => { window.testPads[i] = null; }, index);
const button = (page, i, pressed, pad = 0) =>
  page.evaluate((pad, i, pressed) => {
    Object.assign(window.testPads[pad].buttons[i], { pressed, value: pressed ? 1 : 0 });
  }, pad, i, pressed);
const stick = (page, x, pad = 0) => page.evaluate((pad, x) => { window.testPads[pad].axes[0] = x; }, pad, x);

// A button pressed for a few frames and let go.
async function press(page, i, pad = 0) {
  await button(page, i, true, pad);
  await sleep(60);
  await button(page, i, false, pad);
  await sleep(60);
}

// The piece's x, unchanged over 300 ms once let go.
async function expectStill(page, what) {
  await sleep(100);
  const a = await state(page);
  await sleep(300);
  const b = await state(page);
  check(a.x === b.x, `${what}: the piece slid on from x ${a.x} to ${b.x}`);
}

async function play() {
  step('serve the site and open the page with test pads');
  metrics.url = (await serve(site)).url;
  const page = await openDesktopPage(profile, problems);
  await page.evaluateOnNewDocument(fakePads);
  await page.goto(metrics.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.Module && Module.passes > 0, { timeout: 15000 });
  await page.bringToFront();
  check(await page.evaluate(() => document.hasFocus()), 'the page has no focus');

  step('a pad without the standard mapping does nothing');
  await plug(page, 1, '');
  await button(page, BACK, true, 1);
  await button(page, A, true, 1);
  await stick(page, -1, 1);
  await sleep(300);
  check(await page.evaluate(() => !document.getElementById('start').hidden), 'the start cover went');
  await unplug(page, 1);

  step('a standard pad\'s first press lifts the cover and starts the sound; the game never sees it');
  await plug(page, 0, 'standard');
  await press(page, BACK);
  check(await page.evaluate(() => document.getElementById('start').hidden), 'the start cover stayed');
  await page.waitForFunction(() => Module.mixer.context && Module.mixer.music, { timeout: 5000 });
  metrics.audioAfterPad = await page.evaluate(() => Module.mixer.context.state);
  check((await state(page)).screen === 'a', 'the press that lifted the cover reached the game');

  step('Back: a game starts');
  await press(page, BACK);
  await until(page, 2000, (s) => s.screen === 'b', 'Back did not start a game');
  await sleep(300);   // into the well
  await shot(page, art, 'new-game');

  step('the stick held left for a second: the piece slides left, and stops when let go');
  let s = await state(page);
  await stick(page, -1);
  await sleep(1000);
  await stick(page, 0);
  const left = await state(page);
  check(left.x < s.x - 50, `a second of the stick moved the piece from x ${s.x} to ${left.x}`);
  await expectStill(page, 'the stick let go');
  await shot(page, art, 'stick-left');

  step('A: the piece turns, once, in the first pass after the press');
  s = await state(page);
  // Counted in the page: the passes from the press until the turn shows.
  metrics.passesToTurn = await page.evaluate((A) => new Promise((resolve) => {
    const rot = () => JSON.parse(UTF8ToString(Module._web_state())).rot;
    const before = rot(), from = Module.passes;
    Object.assign(window.testPads[0].buttons[A], { pressed: true, value: 1 });
    const look = () => {
      if (rot() !== before || Module.passes > from + 10) resolve(Module.passes - from);
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }), A);
  await sleep(60);
  await button(page, A, false);
  await sleep(60);
  check(metrics.passesToTurn === 1, `A turned the piece ${metrics.passesToTurn} passes after the press`);
  const turned = await state(page);
  const after = { n: 'w', w: 's', s: 'o', o: 'n' }[s.rot];
  check(turned.rot === after, `A turned the piece from ${s.rot} to ${turned.rot}, not ${after}`);

  step('Start: the pause; Start again: it goes');
  await press(page, START);
  await until(page, 1000, (t) => t.paus === 'i', 'Start did not pause');
  await shot(page, art, 'paused');
  await press(page, START);
  await until(page, 1000, (t) => t.paus === 'o', 'Start did not resume');

  step('the d-pad held right: the piece slides right, and stops when let go');
  s = await state(page);
  await button(page, RIGHT, true);
  await until(page, 2000, (t) => t.x > s.x + 20, 'the d-pad did not slide the piece right');
  await button(page, RIGHT, false);
  await expectStill(page, 'the d-pad let go');

  step('B: the piece lands');
  s = await state(page);
  await press(page, B);
  await until(page, 3000, (t) => t.y < s.y, 'B did not land the piece');
  await shot(page, art, 'landed');
  await sleep(150);   // the new piece falls a little, so the next landing shows

  step('B until the game is over');
  let drops = 1;
  s = await state(page);
  while (s.screen === 'b' && drops < 80) {
    const before = s;
    await press(page, B);
    drops++;
    s = await until(page, 3000, (t) => t.screen !== 'b' || t.y < before.y, `B did not land the piece (drop ${drops})`);
    await sleep(150);
    s = await state(page);
  }
  check(s.screen === 'c', `no game over after ${drops} drops`);
  metrics.dropsToGameOver = drops;
  await shot(page, art, 'game-over');

  step('Back: a game again');
  await press(page, BACK);
  await until(page, 2000, (t) => t.screen === 'b' && t.points === 0, 'Back did not start a new game');
  await sleep(300);

  step('the pad unplugged while its stick holds a slide: the slide ends');
  s = await state(page);
  await stick(page, -1);
  await until(page, 2000, (t) => t.x < s.x - 10, 'the stick did not slide the piece');
  await unplug(page, 0);
  await page.evaluate(() => window.dispatchEvent(new Event('gamepaddisconnected')));
  await expectStill(page, 'the pad unplugged');
  check(await page.evaluate(() => [37, 39].every((code) =>
          HEAP8[SDL.keyboardState + SDL.lookupKeyCodeForEvent({ keyCode: code })] === 0)),
        'SDL\'s key state still holds an arrow');
  await shot(page, art, 'unplugged');

  step('the console is clean');
  check(problems.length === 0, `the page reported:\n  ${problems.join('\n  ')}`);
}

await runTest(play, art, metrics, problems);
