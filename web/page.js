// The page around the game, run before the game's own script. The game
// runs behind the start cover from the moment it has loaded; the first
// key, click or tap only lifts the cover and starts the sound, which
// browsers allow only then. Keys the game uses never reach the browser
// (no find bar, no scrolling): the game's SDL stops them. Once the game
// has ended, F2 or Enter loads it again, as the button does.
var startCover = document.getElementById('start');
var endedCover = document.getElementById('ended');
var soundWanted = false;
var lastError = '';

// ==== Fitting the screen ====

// A screen the player touches gets the touch buttons.
var touch = navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;

// The game as large as the window allows below the title (beside the
// touch buttons when sideways, above them when upright), keeping 580 : 400.
// A whole number of screen pixels for each pixel of the game where that
// keeps most of the size (three quarters; nine tenths on screens of two
// screen pixels or more to a CSS pixel, where the step between 2 and 3
// screen pixels to a game pixel does not show); otherwise the fitted
// size, still drawn nearest-neighbour, and smooth only below 1. Sideways,
// the buttons stand in one column where two would narrow the game. The
// legend of the keys goes beside the game or below it where it fits.
// Run before the first paint and on every resize, so the page never
// lays itself out again after loading.
var gap = 8;

// The room for the game, in CSS pixels: [width, height].
function room(sideways) {
  var root = document.documentElement;
  var width = root.clientWidth - 2 * gap;
  var height = root.clientHeight - document.querySelector('header').offsetHeight - gap;
  var pad = document.getElementById('pad-left');
  if (touch && sideways) width -= 2 * (pad.offsetWidth + gap);
  if (touch && !sideways) height -= pad.offsetHeight + gap;
  return [width, height];
}

var fitted = '';
function fit() {
  var root = document.documentElement;
  var screenNow = [root.clientWidth, root.clientHeight, window.devicePixelRatio].join(' ');
  if (screenNow === fitted) return;
  fitted = screenNow;
  var sideways = root.clientWidth > root.clientHeight;
  root.classList.toggle('touch', touch);
  root.classList.toggle('sideways', sideways);
  root.classList.toggle('upright', !sideways);
  root.style.setProperty('--pad-columns', 2);
  var space = room(sideways);
  if (touch && sideways && space[0] / 580 < space[1] / 400) {
    root.style.setProperty('--pad-columns', 1);
    space = room(sideways);
  }
  var ratio = window.devicePixelRatio || 1;
  var most = Math.max(0, Math.min(space[0] / 580, space[1] / 400)) * ratio;
  var whole = Math.floor(most);
  var scale = (whole >= 1 && whole >= most * (ratio < 2 ? 0.75 : 0.9) ? whole : most) / ratio;
  root.style.setProperty('--game-w', 580 * scale + 'px');
  root.style.setProperty('--game-h', 400 * scale + 'px');
  root.classList.toggle('smooth', most < 1);
  placeLegend(580 * scale, 400 * scale, space);
}

// The legend beside the game, else below it, else left out (and always
// on touch screens, where the buttons say what they do).
function placeLegend(width, height, space) {
  var legend = document.getElementById('legend');
  var root = document.documentElement;
  function place(where) {
    ['beside', 'below', 'out'].forEach(function(w) { root.classList.toggle('legend-' + w, w === where); });
  }
  place('beside');
  if (!touch && width + gap + legend.offsetWidth <= space[0]) return;
  place('below');
  if (!touch && height + gap + legend.offsetHeight <= space[1]) return;
  place('out');
}
fit();
window.addEventListener('resize', fit);
document.addEventListener('fullscreenchange', fit);

// ==== Keys ====

// A key as the keyboard gives it, through the same listeners: the start
// cover's, then SDL's, which sets its key state and queues the event.
var keyCodes = { 'ArrowLeft': 37, 'ArrowRight': 39, 'ArrowDown': 40, ' ': 32, 'F2': 113, 'F3': 114 };
function sendKey(type, key) {
  var code = key === ' ' ? 'Space' : key;
  var event = new KeyboardEvent(type, { key: key, code: code, bubbles: true, cancelable: true });
  Object.defineProperty(event, 'keyCode', { value: keyCodes[key] });
  Object.defineProperty(event, 'which', { value: keyCodes[key] });
  document.body.dispatchEvent(event);
}

function startSound() {
  if (soundWanted && !document.hidden && Module.startSound) Module.startSound();
}

function begin(event) {
  if (!endedCover.hidden && (event.key === 'F2' || event.key === 'Enter')) location.reload();
  if (startCover.hidden) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  startCover.hidden = true;
  soundWanted = true;
  startSound();
}
window.addEventListener('keydown', begin, true);
startCover.addEventListener('click', begin);
document.getElementById('again').addEventListener('click', function() {
  location.reload();
});
// A touch gives the page leave to sound only when the finger lifts.
window.addEventListener('pointerup', startSound, true);

// ==== Touch buttons ====

// Each button holds its key down while a finger is on it: down with the
// first finger, up when the last one lifts, slides off or is cancelled.
// Each button has its own fingers, so a slide can be held while another
// finger taps a turn.
function holdKey(button) {
  var key = button.getAttribute('data-key');
  var fingers = [];
  button.addEventListener('pointerdown', function(event) {
    event.preventDefault();
    if (fingers.indexOf(event.pointerId) >= 0) return;
    fingers.push(event.pointerId);
    if (fingers.length > 1) return;
    button.classList.add('held');
    sendKey('keydown', key);
  });
  function lift(event) {
    var i = fingers.indexOf(event.pointerId);
    if (i < 0) return;
    fingers.splice(i, 1);
    if (fingers.length > 0) return;
    button.classList.remove('held');
    sendKey('keyup', key);
  }
  ['pointerup', 'pointercancel', 'pointerleave'].forEach(function(type) {
    button.addEventListener(type, lift);
  });
  // A finger stays with the button it landed on (the browser captures
  // it), so sliding off is seen by where it moves.
  button.addEventListener('pointermove', function(event) {
    var r = button.getBoundingClientRect();
    if (event.clientX < r.left || event.clientX >= r.right || event.clientY < r.top || event.clientY >= r.bottom)
      lift(event);
  });
}
Array.prototype.forEach.call(document.querySelectorAll('.pad button'), holdKey);
document.getElementById('stage').addEventListener('contextmenu', function(event) {
  event.preventDefault();
});

// ==== Gamepads ====

// A gamepad with the standard mapping plays with the keys the touch
// buttons send, as on the desktop: the left stick or the d-pad slides
// while held, A, X and the shoulders turn, B and Y drop, Back (Select,
// View) is F2 and Start F3; nothing on a pad quits. Pads without the
// standard mapping are ignored. The browser tells of pads only when
// asked, so the page asks just before each pass of the game while one is
// connected, and the pass sees a press at once; a pad unplugged, or the
// page losing the focus, lets go of its keys. While the start cover is
// up, a pad's first press only lifts it, as a key does.
var padButtons = [[0, 'ArrowDown'], [1, ' '], [2, 'ArrowDown'], [3, ' '],
                  [4, 'ArrowDown'], [5, 'ArrowDown'], [8, 'F2'], [9, 'F3']];
var deadZone = 11000 / 32768;   // the desktop's: a third of the stick's travel
var padKeys = {};               // the keys the pads hold down now
var padsOn = false;             // a pad is connected, or holds a key still

// The keys the standard pads hold, as { key: true }.
function padsHold(pads) {
  var held = {};
  if (!document.hasFocus()) return held;
  pads.forEach(function(pad) {
    if (!pad || !pad.connected || pad.mapping !== 'standard') return;
    var down = function(i) { return !!pad.buttons[i] && pad.buttons[i].pressed; };
    padButtons.forEach(function(b) { if (down(b[0])) held[b[1]] = true; });
    if (pad.axes[0] < -deadZone || down(14)) held.ArrowLeft = true;
    if (pad.axes[0] > deadZone || down(15)) held.ArrowRight = true;
  });
  return held;
}

// Before each pass while pads are on: keys let go, then keys pressed.
function pollPads() {
  if (!padsOn) return;
  var pads = Array.prototype.slice.call(navigator.getGamepads());
  var held = padsHold(pads);
  var fresh = Object.keys(held).filter(function(key) { return !padKeys[key]; });
  Object.keys(padKeys).forEach(function(key) { if (!held[key]) sendKey('keyup', key); });
  if (fresh.length && !startCover.hidden) {
    startCover.hidden = true;
    soundWanted = true;
    startSound();
  } else {
    fresh.forEach(function(key) { sendKey('keydown', key); });
  }
  padKeys = held;
  padsOn = Object.keys(held).length > 0 || pads.some(function(pad) { return pad && pad.connected; });
}
window.addEventListener('gamepadconnected', function() { padsOn = true; });

// ==== Fullscreen ====

// The whole page fullscreen, so the title and the buttons come along; a
// phone is asked to turn sideways where the browser lets a page ask.
var fullscreenButton = document.getElementById('fullscreen');
fullscreenButton.hidden = !document.fullscreenEnabled;
fullscreenButton.addEventListener('pointerdown', function(event) {
  event.preventDefault();
});
fullscreenButton.addEventListener('click', function() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
    return;
  }
  document.documentElement.requestFullscreen({ navigationUI: 'hide' }).then(function() {
    if (touch && screen.orientation && screen.orientation.lock)
      return screen.orientation.lock('landscape');
  }).catch(function() {});
});
document.addEventListener('fullscreenchange', function() {
  if (!document.fullscreenElement && screen.orientation && screen.orientation.unlock)
    screen.orientation.unlock();
});

// ==== Out of sight ====

// A game running when the page is hidden, or when its window loses the
// focus to another window, is paused as F3 would pause it, so the player
// comes back to the pause screen. Hiding a page takes its focus too: the
// game reads the keys at its next pass, and until then a second F3 would
// undo the first, so one pass gets one pause at most.
var pausedAtPass = -1;
function pauseIfPlaying() {
  if (Module.passes === pausedAtPass || !(Module._web_playing && Module._web_playing())) return;
  sendKey('keydown', 'F3');
  sendKey('keyup', 'F3');
  pausedAtPass = Module.passes;
}
window.addEventListener('blur', pauseIfPlaying);

// The sound is held on every screen while the page is hidden, and goes on
// when it is seen again.
document.addEventListener('visibilitychange', function() {
  if (!document.hidden) {
    startSound();
    return;
  }
  pauseIfPlaying();
  if (Module.holdSound) Module.holdSound();
});

// ==== Offline ====

// After the first visit the site is kept by its service worker (sw.js),
// so the game starts again with no network and installs as an app.
if ('serviceWorker' in navigator) {
  window.addEventListener('load', function() {
    navigator.serviceWorker.register('sw.js').catch(function(e) {
      console.log('The game will not start offline: ' + e);
    });
  });
}

// ==== The game ====

function failed(text) {
  document.getElementById('why').textContent = text;
  startCover.hidden = true;
  document.getElementById('failed').hidden = false;
}

// The game's own script (its tag kept inert in a template) starts once
// the page has been painted, so that the page is seen and answers before
// the game's start-up work begins; a page loaded out of sight, which is
// not painted, starts it a little later all the same. The game draws on
// an opaque canvas.
var gameStarted = false;
function startGame() {
  if (gameStarted) return;
  gameStarted = true;
  var script = document.createElement('script');
  script.src = document.getElementById('game-script').content.querySelector('script').getAttribute('src');
  document.body.appendChild(script);
}
requestAnimationFrame(function() { setTimeout(startGame); });
setTimeout(startGame, 250);
document.getElementById('canvas').getContext('2d', { alpha: false });

var Module = {
  canvas: document.getElementById('canvas'),
  // Start-up in steps of their own (the data, then the game's own
  // start-up), so that the page answers between them; no status shown.
  setStatus: function() {},
  // Pictures are decoded by the game's SDL (library.js), sounds by its mixer.
  noImageDecoding: true,
  noAudioDecoding: true,
  print: function(text) { console.log(text); },
  printErr: function(text) { lastError = text; console.warn(text); },
  onRuntimeInitialized: startSound,
  preMainLoop: pollPads,
  onGameEnded: function() {
    startCover.hidden = true;
    endedCover.hidden = false;
  },
  onAbort: function(what) { failed('Couldn\'t start the game: ' + what); },
  quit: function(status, toThrow) {
    if (status !== 0) failed(lastError || 'The game stopped (status ' + status + ')');
    throw toThrow;
  },
};
