// The game in headless Chromium, against the headless runner: each script of tests/web/scripts
// is run by both, the browser's page driven by real mouse and keyboard events at the script's
// times, and every `shot` must be the runner's picture, pixel for pixel, on the canvas (the
// clock in button 10 shows the time of day and is left out). Then what the page costs: the CPU
// of its processes while the main menu waits, the sizes of the program, the time to the first
// picture.
//
// usage: node browser_test.js --site DIR --runner quorvinta-headless --places resolve_places
//        --chromium PATH
'use strict';

const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const name of ['site', 'runner', 'places', 'chromium']) {
  if (!options[name]) {
    console.error('usage: node browser_test.js --site DIR --runner quorvinta-headless ' +
                  '--places resolve_places --chromium PATH');
    process.exit(2);
  }
  // The runner runs in directories of its own.
  if (name !== 'chromium') options[name] = path.resolve(options[name]);
}
const scripts = path.join(__dirname, 'scripts');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'quorvinta-web-'));
const palette = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF];

// ---- the headless runner's side ----

// The script with its named places as pixels, for the screen mode it asks for.
function resolved(text) {
  const file = path.join(work, 'unresolved');
  fs.writeFileSync(file, text);
  return childProcess.execFileSync(options.places, [file], { encoding: 'utf8' });
}

// Runs `text` in `dir` (which keeps its files from one run to the next); returns the event log.
function runHeadless(text, dir) {
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'script'), text);
  return childProcess.execFileSync(options.runner, ['script'], { cwd: dir, encoding: 'utf8' });
}

// The palette indices of a PNG the runner wrote: 8 bits a pixel, palette index = colour.
function readShot(file) {
  const data = fs.readFileSync(file);
  let width = 0, height = 0;
  const compressed = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.deepStrictEqual([body[8], body[9], body[12]], [8, 3, 0], file + ': not 8-bit palette');
    } else if (type === 'IDAT') {
      compressed.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(compressed));
  const pixels = Buffer.alloc(width * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (width + 1)];
    for (let x = 0; x < width; x++) {
      const left = x > 0 ? pixels[y * width + x - 1] : 0;
      const up = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const corner = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      let value = raw[y * (width + 1) + 1 + x];
      if (filter === 1) value += left;
      if (filter === 2) value += up;
      if (filter === 3) value += (left + up) >> 1;
      if (filter === 4) {
        const p = left + up - corner;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - corner)];
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      pixels[y * width + x] = value & 0xFF;
    }
  }
  return { width, height, pixels };
}

// ---- the browser's side ----

async function canvasState(page) {
  return page.evaluate(() => {
    const c = document.getElementById('screen');
    const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, w: r.width, h: r.height, width: c.width, height: c.height };
  });
}

// The canvas as palette indices ('a' + index; '?' for a colour not in the palette).
async function canvasPixels(page) {
  return page.evaluate((colors) => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const index = new Map(colors.map((rgb, i) => [rgb, i]));
    const out = [];
    for (let i = 0; i < data.length; i += 4) {
      const i16 = index.get((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      out.push(i16 === undefined ? 63 : 97 + i16);
    }
    let text = '';
    for (let i = 0; i < out.length; i += 8192) text += String.fromCharCode(...out.slice(i, i + 8192));
    return { width: c.width, height: c.height, text: text };
  }, palette);
}

// The clock in button 10 follows the time of day, which the two sides cannot share.
function isClock(x, y, height) {
  if (height === 480) return x >= 576 && y >= 419;
  if (height === 350) return x >= 576 && y >= 311;
  return false;
}

function differences(want, got) {
  if (want.width !== got.width || want.height !== got.height) {
    return `the canvas is ${got.width}x${got.height}, not ${want.width}x${want.height}`;
  }
  let count = 0, first = null;
  for (let y = 0; y < want.height; y++) {
    for (let x = 0; x < want.width; x++) {
      if (isClock(x, y, want.height)) continue;
      const have = got.text.charCodeAt(y * want.width + x) - 97;
      if (have !== want.pixels[y * want.width + x]) {
        count++;
        if (!first) first = `(${x}, ${y}): ${have} for ${want.pixels[y * want.width + x]}`;
      }
    }
  }
  return count === 0 ? null : `${count} pixels differ, first at ${first}`;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Runs the commands of a resolved script on the page; at each `shot` the canvas must come to
// show what the runner's PNG in `shots` shows. With `touch`, every click is a tap of a finger,
// which brings the place and the press at once, and a move without a touch is nothing.
async function runInPage(page, text, shots, touch = false) {
  const pagePoint = async (x, y) => {
    const c = await canvasState(page);
    return [c.left + (x + 0.5) * c.w / c.width, c.top + (y + 0.5) * c.h / c.height];
  };
  const mouseAt = async (x, y) => page.mouse.move(...await pagePoint(x, y));
  const buttons = (b) => (b === 'both' ? ['left', 'right'] : [b || 'left']);
  for (const line of text.split('\n')) {
    const words = line.replace(/#.*/, '').trim().split(/\s+/);
    const [verb, ...rest] = words;
    if (!verb || ['args', 'display', 'time', 'mouse', 'dump'].includes(verb)) continue;
    // The runner's program is always where the script's times put it; the page's may lag behind
    // on a busy machine, and a screen drops the presses made before it began to wait for them.
    // So input goes in only once the program sleeps for want of something to do.
    if (['press', 'click', 'key', 'type'].includes(verb)) {
      await page.waitForFunction(() => Module.qv.idle(), null, { polling: 5, timeout: 15000 });
    }
    if (verb === 'wait') {
      await pause(Number(rest[0]));
    } else if (verb === 'move') {
      if (!touch) await mouseAt(Number(rest[0]), Number(rest[1]));
    } else if (verb === 'click' && touch) {
      assert.ok(!rest[2] || rest[2] === 'left', 'a finger taps with the left button only');
      await page.touchscreen.tap(...await pagePoint(Number(rest[0]), Number(rest[1])));
      await pause(100);
    } else if (verb === 'press' || verb === 'release') {
      for (const b of buttons(rest[0])) {
        await (verb === 'press' ? page.mouse.down({ button: b }) : page.mouse.up({ button: b }));
      }
    } else if (verb === 'click') {
      await mouseAt(Number(rest[0]), Number(rest[1]));
      await pause(20);
      const which = buttons(rest[2]);
      for (let i = 0; i < which.length; i++) {
        if (i > 0) await pause(10);
        await page.mouse.down({ button: which[i] });
      }
      await pause(40);
      for (const b of which) await page.mouse.up({ button: b });
      await pause(40);
    } else if (verb === 'key') {
      await page.keyboard.press(rest[0]);
    } else if (verb === 'type') {
      for (const ch of line.trim().slice(5)) {
        await page.keyboard.press(ch);
        await pause(20);
      }
    } else if (verb === 'shot') {
      const want = readShot(path.join(shots, rest[0]));
      // The program's pointer is drawn only while the user's is over the canvas.
      if (!touch) await page.mouse.move(1, 1);
      let problem = null;
      for (let tries = 0; tries < 100; tries++) {
        problem = differences(want, await canvasPixels(page));
        if (!problem) break;
        await pause(100);
      }
      assert.strictEqual(problem, null, `${rest[0]}: ${problem}`);
    } else {
      throw new Error(`the browser test cannot run "${line}"`);
    }
  }
}

async function openGame(page, url, script) {
  const query = new URLSearchParams();
  for (const line of script.split('\n')) {
    const [verb, ...rest] = line.trim().split(/\s+/);
    if (verb === 'args') query.set('args', rest.join(' '));
    if (verb === 'display') query.set('display', rest.join(' '));
  }
  await page.goto(url + '?' + query.toString());
  await page.waitForFunction(() => window.Module && Module.qv.firstPictureMs() !== null);
}

// ---- the cases ----

const results = { passed: 0, failed: 0 };
async function check(name, body) {
  try {
    await body();
    results.passed++;
    console.log(`ok - ${name}`);
  } catch (e) {
    results.failed++;
    console.log(`FAIL - ${name}: ${e.message}`);
  }
}

async function main() {
  const server = childProcess.spawn('python3', [path.join(__dirname, '../../scripts/serve-web'),
                                               options.site, '0'],
                                    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve, reject) => {
    server.stdout.once('data', (d) => resolve(String(d).trim().replace(/^Quorvinta: /, '')));
    server.once('exit', () => reject(new Error('the server did not start')));
  });
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-features=Translate,OptimizationHints,MediaRouter'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: options.chromium, headless: true, args });
  const errors = [];
  const newPage = async (hasTouch = false) => {
    const context = await browser.newContext({ viewport: { width: 900, height: 700 }, hasTouch });
    const page = await context.newPage();
    page.on('pageerror', (e) => errors.push(e.message));
    // Each beep is one oscillator of the page's audio.
    await page.addInitScript(() => {
      window.beeps = 0;
      const make = AudioContext.prototype.createOscillator;
      AudioContext.prototype.createOscillator = function () {
        window.beeps++;
        return make.apply(this, arguments);
      };
    });
    return page;
  };
  const play = fs.readFileSync(path.join(scripts, 'play.script'), 'utf8');
  try {
    for (const [name, text] of [['640x480', play], ['640x350', 'display 9\n' + play]]) {
      await check(`moves with the left, the right and both buttons at ${name}`, async () => {
        const script = resolved(text);
        const dir = path.join(work, 'play-' + name);
        runHeadless(script, dir);
        const page = await newPage();
        await openGame(page, url, script);
        await runInPage(page, script, dir);
        await page.context().close();
      });
    }

    await check('taps on the menus and on a cell play a move', async () => {
      const script = resolved(fs.readFileSync(path.join(scripts, 'tap.script'), 'utf8'));
      const dir = path.join(work, 'tap');
      runHeadless(script, dir);
      const page = await newPage(true);
      await openGame(page, url, script);
      await runInPage(page, script, dir, true);
      await page.context().close();
    });

    await check('a board file, the colours and the settings survive a reload; the beeps sound', async () => {
      const dir = path.join(work, 'keep');
      const keep = resolved(fs.readFileSync(path.join(scripts, 'keep.script'), 'utf8'));
      const again = resolved(fs.readFileSync(path.join(scripts, 'again.script'), 'utf8'));
      const log = runHeadless(keep, dir);
      runHeadless(again, dir);
      const page = await newPage();
      await openGame(page, url, keep);
      await runInPage(page, keep, dir);
      const beeps = (log.match(/ beep$/gm) || []).length;
      assert.ok(beeps > 0, 'the script is to beep');
      assert.strictEqual(await page.evaluate(() => window.beeps), beeps, 'the beeps');
      // QUIT has ended the program; its files are in the storage once the page lists them.
      await page.waitForFunction(() => document.getElementById('notice').style.display === 'flex');
      await page.waitForFunction(() => ['MINE.QBS', 'QUORVINT.CLR', 'QUORVINT.TMP'].every(
          (name) => document.getElementById('file-list').textContent.includes(name)));
      await page.reload();
      await page.waitForFunction(() => window.Module && Module.qv.firstPictureMs() !== null);
      await runInPage(page, again, dir);
      for (const name of ['MINE.QBS', 'QUORVINT.CLR', 'QUORVINT.TMP']) {
        const bytes = await page.evaluate((n) => Array.from(FS.readFile('/quorvinta/' + n)), name);
        assert.deepStrictEqual(Buffer.from(bytes), fs.readFileSync(path.join(dir, name)), name);
      }
      await page.context().close();
    });

    await check('the DOS button says there is no command interpreter and a click returns',
                async () => {
      const page = await newPage();
      const script = resolved('args x\nwait 300\nclick button 8\nwait 300\n');
      await openGame(page, url, script);
      await runInPage(page, script, work);
      await page.waitForFunction(() => document.getElementById('screen').height === 400);
      const text = await page.evaluate(() => Module.qv.lines.join('\n'));
      assert.match(text, /There is no command interpreter in the browser\./);
      await runInPage(page, resolved('click 320 200\nwait 300\n'), work);
      await page.waitForFunction(() => document.getElementById('screen').height === 480);
      await page.context().close();
    });

    await check('the main menu waits at next to no CPU', async () => {
      const page = await newPage();
      await openGame(page, url, 'args x\n');
      const firstPicture = await page.evaluate(() => Module.qv.firstPictureMs());
      await pause(1000);
      const cdp = await browser.newBrowserCDPSession();
      // CPU seconds by kind of process: the page runs in a renderer.
      const cpu = async () => {
        const by = {};
        for (const p of (await cdp.send('SystemInfo.getProcessInfo')).processInfo) {
          by[p.type] = (by[p.type] || 0) + p.cpuTime;
        }
        return by;
      };
      const before = await cpu();
      const seconds = 5;
      await pause(seconds * 1000);
      const after = await cpu();
      const share = (type) => ((after[type] || 0) - (before[type] || 0)) / seconds;
      const all = Object.keys(after).reduce((sum, type) => sum + share(type), 0);
      const percent = (x) => (x * 100).toFixed(1) + '%';
      const size = (f) => fs.statSync(path.join(options.site, f)).size;
      console.log(`# idle main menu over ${seconds} s: renderer ${percent(share('renderer'))} ` +
                  `of a core, all of Chromium's processes ${percent(all)}; quorvinta.wasm ` +
                  `${size('quorvinta.wasm')} bytes, quorvinta.js ${size('quorvinta.js')} bytes; ` +
                  `first picture ${Math.round(firstPicture)} ms after the page was opened`);
      // A poll that never sleeps costs a whole core; the clock's redraw once a second, little.
      assert.ok(share('renderer') < 0.2, `the idle page takes ${percent(share('renderer'))}`);
      await page.context().close();
    });

    await check('the page raised no script error', async () => {
      assert.deepStrictEqual(errors, []);
    });
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`${results.passed} passed, ${results.failed} failed`);
  process.exit(results.failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
