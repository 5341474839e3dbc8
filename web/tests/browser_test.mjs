// The web build played in Debian's chromium, headless, through the
// DevTools protocol: the title against the desktop game's own, the keys,
// a game to its end and a new one, Esc, the pictures' colour keys, the
// mixer, passes a second and a clean console. Every step leaves a
// screenshot in the artefacts folder, and the figures go to metrics.json.
//
//   node browser_test.mjs <site folder> <artefacts folder> <desktop title png> <profile folder>
//
// Chromium keeps its profile in the profile folder, which the caller
// empties beforehand.
//
// The timing figures (first frame, passes a second) are measured and
// written with their budgets and a verdict on every run, but fail the
// test only with TUMBRIK_WEB_BUDGETS=1 (benchmarks/web.sh): beside other
// tests on a busy machine they tell of the load, not of the site.
import { join } from 'node:path';
import { args, budget, canvasShot, check, checkBudgets, differ, named, openDesktopPage, passesPerSecond,
         runTest, serve, shot, sleep, state, step, until } from './harness.mjs';

const [site, art, reference, profile] =
  args('node browser_test.mjs <site folder> <artefacts folder> <desktop title png> <profile folder>');
named('web_browser');
const metrics = { budgets: {} };
const problems = [];   // console errors and warnings, page errors, failed requests

async function press(page, key, holdMs = 40) {
  await page.keyboard.down(key);
  await sleep(holdMs);
  await page.keyboard.up(key);
}

// ==== The steps ====

async function play() {
  step('serve the site and open the page');
  metrics.url = (await serve(site)).url;
  const page = await openDesktopPage(profile, problems);
  // Keys the browser would act on, and whether the page kept them.
  await page.evaluateOnNewDocument(() => {
    window.keptFromBrowser = {};
    window.addEventListener('keydown', (e) => {
      window.keptFromBrowser[e.key] = (window.keptFromBrowser[e.key] ?? true) && e.defaultPrevented;
    });
  });
  await page.goto(metrics.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.Module && Module.passes > 0, { timeout: 15000 });
  metrics.firstFrameMs = Math.round(await page.evaluate(() => Module.firstFrameAt));
  budget(metrics.budgets, 'first frame after navigation', metrics.firstFrameMs, 'ms', 'at most 1500',
         metrics.firstFrameMs <= 1500);

  step('the start cover is up, the sound waits for the player');
  check(await page.evaluate(() => !document.getElementById('start').hidden), 'no start cover');
  check(await page.evaluate(() => Module.mixer.context === null && Module.mixer.sounding === 0),
        'the page made sound before the player pressed a key');
  await shot(page, art, 'page-start');

  step('passes a second on the title screen');
  metrics.passesPerSecond = await passesPerSecond(page);
  budget(metrics.budgets, 'passes a second on the title screen', metrics.passesPerSecond, 'passes/s',
         'at least 55', metrics.passesPerSecond >= 55);

  step('the title screen is the desktop game\'s, pixel for pixel');
  // The demo piece turns every 200 ms; wait for the desktop shot's turn.
  const title = join(art, 'title-canvas.png');
  let best = Infinity;
  for (let i = 0; i < 40 && best > 0; i++) {
    await canvasShot(page, title);
    best = Math.min(best, differ(title, reference));
    if (best > 0) await sleep(50);
  }
  check(best === 0, `the title differs from the desktop's in ${best} pixels at best (last: ${title})`);

  step('the colour keys are transparent');
  const keys = await page.evaluate(() => {
    const want = { 'Tahoma10.bmp': [0, 0, 0], 'tahoma8.bmp': [255, 255, 255], 'over.bmp': [255, 0, 255],
                   'logo.bmp': [255, 0, 255], 'paus.bmp': [255, 0, 255], 'tumbrik2.bmp': [0, 0, 255],
                   'sdllogo.bmp': null };
    const seen = [];
    for (const s of Object.values(SDL.surfaces)) {
      const name = (s.source || '').replace(/^load:.*\//, '');
      if (!(name in want)) continue;
      // Read through a copy: a second read of the game's canvas has the
      // browser warn on the console.
      const copy = document.createElement('canvas');
      copy.width = s.width;
      copy.height = s.height;
      const ctx = copy.getContext('2d', { willReadFrequently: true });
      ctx.drawImage(s.canvas, 0, 0);
      const px = ctx.getImageData(0, 0, s.width, s.height).data;
      const u = s.unkeyed ? s.unkeyed.data : px;
      let keyed = 0, clear = 0, wrong = 0;
      const k = want[name];
      for (let i = 0; i < px.length; i += 4) {
        const isKey = !!k && u[i] === k[0] && u[i + 1] === k[1] && u[i + 2] === k[2];
        if (isKey) keyed++;
        if (px[i + 3] === 0) clear++;
        if ((px[i + 3] === 0) !== isKey) wrong++;
      }
      seen.push({ name, keyed: !!s.unkeyed, keyPixels: keyed, clear, wrong });
    }
    return seen;
  });
  metrics.keys = keys;
  for (const name of ['Tahoma10.bmp', 'tahoma8.bmp', 'over.bmp', 'logo.bmp', 'paus.bmp'])
    check(keys.some((k) => k.name === name && k.keyPixels > 0 && k.wrong === 0),
          `${name} is not transparent exactly where its key colour is: ${JSON.stringify(keys)}`);
  // tumbrik2.bmp twice: keyed blue as the emblem, unkeyed as the icon.
  check(keys.some((k) => k.name === 'tumbrik2.bmp' && k.keyed && k.keyPixels > 0 && k.wrong === 0) &&
        keys.some((k) => k.name === 'tumbrik2.bmp' && !k.keyed && k.clear === 0),
        `the emblem is not keyed blue beside an unkeyed icon: ${JSON.stringify(keys)}`);
  check(keys.some((k) => k.name === 'sdllogo.bmp' && k.clear === 0), 'the SDL badge has transparent pixels');

  step('a key lifts the cover and starts the music; the game never sees it');
  await press(page, 'F2');
  check(await page.evaluate(() => document.getElementById('start').hidden), 'the start cover stayed');
  await page.waitForFunction(() => Module.mixer.context.state === 'running' && Module.mixer.music &&
                                   Module.mixer.music.node, { timeout: 5000 });
  check((await state(page)).screen === 'a', 'the key that lifted the cover reached the game');

  // Headless Chromium never takes the focus from a window, so the page is
  // told as a browser tells it: a blur of its window.
  step('the window losing the focus on the title: nothing changes');
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  await sleep(200);
  const onTitle = await state(page);
  check(onTitle.screen === 'a' && onTitle.paus === 'o', `the title changed on a blur: ${JSON.stringify(onTitle)}`);

  step('F2 starts a game');
  await press(page, 'F2');
  let s = await until(page, 2000, (s) => s.screen === 'b', 'F2 did not start a game');
  await shot(page, art, 'new-game');

  step('Left and Right slide the piece while held');
  await sleep(300);   // into the well
  s = await state(page);
  await press(page, 'ArrowLeft', 400);
  const left = await state(page);
  check(left.x < s.x - 10, `Left held 400 ms moved the piece from x ${s.x} to ${left.x}`);
  await shot(page, art, 'left');
  await press(page, 'ArrowRight', 400);
  const right = await state(page);
  check(right.x > left.x + 10, `Right held 400 ms moved the piece from x ${left.x} to ${right.x}`);
  await sleep(100);
  check(Math.abs((await state(page)).x - right.x) < 0.01, 'the piece slid on after Right was released');
  await shot(page, art, 'right');

  step('Down turns once, however long the browser repeats it');
  s = await state(page);
  await page.keyboard.down('ArrowDown');
  for (let i = 0; i < 5; i++) {
    await sleep(40);
    await page.keyboard.down('ArrowDown');   // the browser's auto-repeat
  }
  await page.keyboard.up('ArrowDown');
  await sleep(50);
  const turned = await state(page);
  const after = { n: 'w', w: 's', s: 'o', o: 'n' }[s.rot];
  check(turned.rot === after, `Down held with five repeats turned the piece from ${s.rot} to ${turned.rot}, not ${after}`);
  await shot(page, art, 'turned');

  step('F3 freezes the well, F3 again resumes');
  await press(page, 'F3');
  s = await until(page, 1000, (s) => s.paus === 'i', 'F3 did not pause');
  await sleep(300);
  check((await state(page)).y === s.y, 'the piece fell while paused');
  await shot(page, art, 'paused');
  await press(page, 'F3');
  await until(page, 1000, (t) => t.paus === 'o', 'F3 did not resume');
  await sleep(200);
  check((await state(page)).y > s.y, 'the piece does not fall after the pause');

  // A page hidden loses its window's focus too: one pause for the two.
  for (const hide of [false, true]) {
    step(`the window losing the focus${hide ? ' as the page is hidden' : ''}: paused once, F3 resumes`);
    await page.evaluate((hide) => {
      window.dispatchEvent(new FocusEvent('blur'));
      if (!hide) return;
      Object.defineProperty(document, 'hidden', { value: true, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
      delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
    }, hide);
    s = await until(page, 1000, (t) => t.paus === 'i', 'the game was not paused');
    await sleep(300);
    const later = await state(page);
    check(later.paus === 'i' && later.y === s.y, `the game did not stay paused: ${JSON.stringify(later)}`);
    await shot(page, art, hide ? 'blurred-hidden' : 'blurred');
    await press(page, 'F3');
    await until(page, 1000, (t) => t.paus === 'o', 'F3 did not resume');
  }

  step('Space drops; hard drops stack up to game over');
  let drops = 0;
  s = await state(page);
  while (s.screen === 'b' && drops < 80) {
    const before = s;
    await press(page, ' ');
    drops++;
    s = await until(page, 3000, (t) => t.screen !== 'b' || t.y < before.y,
                    `Space did not land the piece (drop ${drops})`);
    if (drops === 1) await shot(page, art, 'first-drop');
    await sleep(150);   // the new piece falls a little, so the next landing shows
    s = await state(page);
  }
  check(s.screen === 'c', `no game over after ${drops} drops`);
  metrics.dropsToGameOver = drops;
  await shot(page, art, 'game-over');

  step('F2 starts a game again');
  await press(page, 'F2');
  await until(page, 2000, (s) => s.screen === 'b' && s.points === 0, 'F2 did not start a new game');
  await sleep(200);
  await shot(page, art, 'again');

  step('cleared rows chime on channel 0, and only while it is free');
  // Rows 17 and 18 of the board filled in place: the next landing clears
  // two rows, 10 points and the chime played twice (loops 1). Wherever the
  // chime has to be busy, the audio clock is held (the context suspended),
  // so that only the order of events counts, never the machine's speed;
  // the waits are safety nets.
  const fill = (rows) => page.evaluate((rows) => {
    for (const r of rows) HEAP8.fill(98 /* 'b' */, Module._web_board() + r * 20, Module._web_board() + r * 20 + 20);
  }, rows);
  // The mixer's own counters, channel 0 and the audio clock (s).
  const mixer = () => page.evaluate(() => {
    const m = Module.mixer;
    const bonus = m.sounds.findIndex((snd, i) => i > 0 && snd && (!m.music || i !== m.music.id));
    return { chimes: m.chimes, sounding: m.sounding, playing: _Mix_Playing(0),
             plays: m.channels[0] ? m.channels[0].plays : 0,
             clock: m.context.currentTime, length: m.sounds[bonus].buffer.duration };
  });
  const audio = (what) => page.evaluate((what) => Module.mixer.context[what](), what);
  async function landOn(rows, points) {
    await fill(rows);
    await press(page, ' ');
    await until(page, 2000, (t) => t.points === points, `the landing on full rows ${rows} did not make ${points} points`);
    return mixer();
  }
  const quiet = await mixer();
  await audio('suspend');
  const first = await landOn([17, 18], 10);
  check(first.chimes === quiet.chimes + 1 && first.playing === 1 && first.plays === 2 &&
        first.sounding === quiet.sounding + 1,
        `two cleared rows did not sound the chime twice on channel 0: ${JSON.stringify([quiet, first])}`);
  await shot(page, art, 'cleared');
  const busy = await landOn([18], 11);
  check(busy.chimes === first.chimes && busy.playing === 1 && busy.sounding === first.sounding,
        `a row cleared while the chime played chimed again: ${JSON.stringify([first, busy])}`);
  await audio('resume');
  const deadline = Date.now() + 20000;
  let free = await mixer();
  while (free.playing === 1 && Date.now() < deadline) {
    await sleep(20);
    free = await mixer();
  }
  check(free.playing === 0 && free.sounding === quiet.sounding,
        `channel 0 still busy 20 s after the audio went on: ${JSON.stringify([first, free])}`);
  // The chime started on the held clock; channel 0 is free only once the
  // clock has run through both plays, however late it is read.
  check(free.clock >= first.clock + 2 * first.length - 0.01,
        `channel 0 was free after ${free.clock - first.clock} s of audio, before two plays of ${first.length} s`);
  // Held again: the next chime is still busy when Esc stops it below.
  await audio('suspend');
  const again = await landOn([18], 12);
  check(again.chimes === first.chimes + 1 && again.playing === 1 && again.plays === 1,
        `a row cleared after the chime had ended did not chime: ${JSON.stringify([free, again])}`);
  metrics.chime = { lengthMs: Math.round(first.length * 1000),
                    freeSeenAfterAudioMs: Math.round((free.clock - first.clock) * 1000) };

  step('the keys the game uses never reach the browser');
  const kept = await page.evaluate(() => window.keptFromBrowser);
  for (const key of ['F2', 'F3', 'ArrowLeft', 'ArrowRight', 'ArrowDown', ' '])
    check(kept[key] === true, `the browser saw ${JSON.stringify(key)}: ${JSON.stringify(kept)}`);
  check(await page.evaluate(() => window.scrollY === 0), 'the page scrolled');

  step('Esc ends the game: the loop and the sound stop, the chime too');
  const playing = await mixer();
  check(playing.playing === 1 && playing.sounding >= 2, `no music and chime to stop: ${JSON.stringify(playing)}`);
  await press(page, 'Escape');
  await page.waitForFunction(() => !document.getElementById('ended').hidden, { timeout: 3000 });
  const end = await page.evaluate(() => [Module.passes, Module.mixer.sounding, !!Module.mixer.music]);
  await sleep(500);
  const later = await page.evaluate(() => Module.passes);
  check((await state(page)).done === 1, 'done is not set');
  check(later === end[0], `the loop ran on: ${end[0]} passes, then ${later}`);
  check(end[1] === 0 && !end[2], `sound still playing after Esc: ${end[1]} sources, music ${end[2]}`);
  await shot(page, art, 'ended');

  step('the page offers to play again; a click starts it');
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#again')]);
  await page.waitForFunction(() => window.Module && Module.passes > 0, { timeout: 15000 });
  check((await state(page)).screen === 'a', 'play again did not bring the title back');
  await shot(page, art, 'page');
  await page.click('#start');
  await page.waitForFunction(() => document.getElementById('start').hidden &&
                                   Module.mixer.context && Module.mixer.context.state === 'running',
                             { timeout: 5000 });

  step('the console is clean');
  check(problems.length === 0, `the page reported:\n  ${problems.join('\n  ')}`);
  checkBudgets();
}

await runTest(play, art, metrics, problems);
