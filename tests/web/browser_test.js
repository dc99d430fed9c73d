// The game in headless Chromium, against the headless runner: each script of tests/web/scripts
// is run by both, the browser's page driven by real mouse and keyboard events at the script's
// times, and every `shot` must be the runner's picture, pixel for pixel, on the canvas (the
// clock in button 10 shows the time of day and is left out). Then what the page costs: the CPU
// of its processes while the main menu waits, the sizes of the program, the time to the first
// picture.
//
// usage: node browser_test.js --site DIR --runner quorvinta-headless --places resolve_places
//        --chromium PATH [--only REGEX]
'use strict';

const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const options = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const name of ['site', 'runner', 'places', 'plan', 'chromium']) {
  if (!options[name]) {
    console.error('usage: node browser_test.js --site DIR --runner quorvinta-headless ' +
                  '--places resolve_places --plan remote_plan --chromium PATH');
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
async function runInPage(page, text, shots, touch = false, beforeLine = null) {
  const pagePoint = async (x, y) => {
    const c = await canvasState(page);
    return [c.left + (x + 0.5) * c.w / c.width, c.top + (y + 0.5) * c.h / c.height];
  };
  const mouseAt = async (x, y) => page.mouse.move(...await pagePoint(x, y));
  const buttons = (b) => (b === 'both' ? ['left', 'right'] : [b || 'left']);
  let peerTurnsSeen = 0;
  for (const line of text.split('\n')) {
    const words = line.replace(/#.*/, '').trim().split(/\s+/);
    const [verb, ...rest] = words;
    if (beforeLine) await beforeLine(line.trim());
    if (!verb || ['args', 'display', 'time', 'mouse', 'dump'].includes(verb)) continue;
    // The runner's program is always where the script's times put it; the page's may lag behind
    // on a busy machine, and a screen drops the presses made before it began to wait for them.
    // So input goes in only once the program sleeps for want of something to do.
    if (['press', 'click', 'key', 'type'].includes(verb)) {
      await page.waitForFunction(() => Module.qv.idle(), null, { polling: 5, timeout: 15000 });
    }
    if (verb === 'wait') {
      await pause(Number(rest[0]));
    } else if (verb === 'await') {
      // The other side of a remote game has played since the last await (or the game began):
      // the program waits for this side's player again.
      await page.waitForFunction((seen) => Module.qv.peerTurnsEnded() > seen &&
                                           !Module.qv.awaitsPeer() && Module.qv.idle(),
                                 peerTurnsSeen, { polling: 20, timeout: 90000 });
      peerTurnsSeen = await page.evaluate(() => Module.qv.peerTurnsEnded());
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
      // The runner's names of the keys that type no text, as the browser names them.
      const names = { Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
                      'Ctrl+Enter': 'Control+Enter' };
      await page.keyboard.press(names[rest[0]] || rest[0]);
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

// The program has shown its first picture.
const started = (page) => page.waitForFunction(
    () => window.Module && Module.qv.firstPictureMs() !== null);

async function openGame(page, url, script) {
  const query = new URLSearchParams();
  for (const line of script.split('\n')) {
    const [verb, ...rest] = line.trim().split(/\s+/);
    if (verb === 'args') query.set('args', rest.join(' '));
    if (verb === 'display') query.set('display', rest.join(' '));
  }
  await page.goto(url + '?' + query.toString());
  await started(page);
}

// ---- a broker of the test's own ----

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

// mosquitto on two free ports of the loopback, MQTT and WebSocket; stopped by its pid, and
// started again on the same ports by restart().
class Broker {
  constructor(name) {
    this.dir = path.join(work, name);
    fs.mkdirSync(this.dir, { recursive: true });
  }
  async start() {
    if (!this.port) {
      this.port = await freePort();
      this.wsPort = await freePort();
    }
    const conf = path.join(this.dir, 'mosquitto.conf');
    fs.writeFileSync(conf, `listener ${this.port} 127.0.0.1\nallow_anonymous true\n` +
                           `listener ${this.wsPort} 127.0.0.1\nprotocol websockets\n`);
    this.process = childProcess.spawn('mosquitto', ['-c', conf],
                                      { stdio: ['ignore', 'ignore', 'ignore'] });
    for (let tries = 0; !(await accepts(this.port) && await accepts(this.wsPort)); tries++) {
      assert.ok(tries < 100 && this.process.exitCode === null, 'mosquitto did not start');
      await pause(50);
    }
  }
  async stop() {
    if (!this.process || this.process.exitCode !== null) return;
    const ended = new Promise((resolve) => this.process.once('exit', resolve));
    this.process.kill('SIGTERM');
    await ended;
  }
  async restart() {
    await this.stop();
    await this.start();
  }
  get mqtt() { return `mqtt://127.0.0.1:${this.port}`; }
  get ws() { return `ws://127.0.0.1:${this.wsPort}`; }
}
const brokers = [];

// The remote game of `type` (remote_plan): the scripts and the host's files.
function planRemoteGame(type, dir, broker) {
  childProcess.execFileSync(options.plan, [type, dir, broker.mqtt]);
  const read = (name) => fs.readFileSync(path.join(dir, name), 'utf8');
  return { host: read('host.script'), guest: read('guest.script'), local: read('local.script'),
           guestFrom3: read('guest-from-3.script'), hostFrom4: read('host-from-4.script'),
           files: path.join(dir, 'files') };
}

// Runs the headless runner on `text` in `dir`, started with `files`, without waiting for it.
function startHeadless(text, dir, files) {
  fs.mkdirSync(dir, { recursive: true });
  for (const name of fs.readdirSync(files)) {
    fs.copyFileSync(path.join(files, name), path.join(dir, name));
  }
  fs.writeFileSync(path.join(dir, 'script'), text);
  const runner = childProcess.spawn(options.runner, ['script'], { cwd: dir,
                                                                   stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  runner.stdout.on('data', (d) => { log += d; });
  runner.stderr.on('data', (d) => { log += d; });
  return new Promise((resolve) => runner.once('exit', (code) => resolve({ code, log })));
}

// A file the page keeps in its directory.
const pageFile = async (page, name) => Buffer.from(await page.evaluate(
    (n) => Array.from(FS.readFile('/quorvinta/' + n)), name));

// The page's address for a remote game's script: its words without the desktop's options.
function remoteQuery(script, more) {
  const query = new URLSearchParams(more);
  const args = script.split('\n')[0].split(/\s+/).slice(1).filter((w) => !w.startsWith('--'));
  query.set('args', args.join(' '));
  return '?' + query.toString();
}

// ---- the cases ----

const results = { passed: 0, failed: 0 };
async function check(name, body) {
  // --only REGEX runs the cases whose names it matches.
  if (options.only && !new RegExp(options.only).test(name)) return;
  try {
    await body();
    results.passed++;
    console.log(`ok - ${name}`);
  } catch (e) {
    results.failed++;
    console.log(`FAIL - ${name}: ${e.message}`);
  }
}

// scripts/serve-web on a free port of the loopback for `site`; stopped by its pid.
const servers = [];
async function serve(site) {
  const server = childProcess.spawn('python3', [path.join(__dirname, '../../scripts/serve-web'),
                                               site, '0'],
                                    { stdio: ['ignore', 'pipe', 'inherit'] });
  servers.push(server);
  return new Promise((resolve, reject) => {
    server.stdout.once('data', (d) => resolve(String(d).trim().replace(/^Quorvinta: /, '')));
    server.once('exit', () => reject(new Error('the server did not start')));
  });
}

// A copy of the site in `work`, `change` done to it.
function siteCopy(name, change) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir);
  for (const f of ['index.html', 'page.js', 'quorvinta.js', 'quorvinta.wasm', 'favicon.png']) {
    fs.copyFileSync(path.join(options.site, f), path.join(dir, f));
  }
  change(dir);
  return dir;
}

// An HTTP answer as it comes, not decoded: status, headers, body.
function fetchRaw(url, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get(url, { headers }, (response) => {
      const parts = [];
      response.on('data', (d) => parts.push(d));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
}

const fileNamesListed = (page) => page.evaluate(
    () => Array.from(document.querySelectorAll('#file-list a'), (a) => a.textContent));

async function main() {
  const url = await serve(options.site);
  const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
                '--disable-features=Translate,OptimizationHints,MediaRouter'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({ executablePath: options.chromium, headless: true, args });
  const errors = [];
  const newPage = async (hasTouch = false, context = null) => {
    if (!context) {
      context = await browser.newContext({ viewport: { width: 900, height: 700 }, hasTouch });
    }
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
  // The share of a core each kind of Chromium's processes took over the next `seconds` (the
  // page runs in a renderer): share(type), and share.all, the processes' types.
  const cpuShares = async (seconds) => {
    const cdp = await browser.newBrowserCDPSession();
    const cpu = async () => {
      const by = {};
      for (const p of (await cdp.send('SystemInfo.getProcessInfo')).processInfo) {
        by[p.type] = (by[p.type] || 0) + p.cpuTime;
      }
      return by;
    };
    const before = await cpu();
    await pause(seconds * 1000);
    const after = await cpu();
    await cdp.detach();
    const share = (type) => ((after[type] || 0) - (before[type] || 0)) / seconds;
    share.all = after;
    return share;
  };
  const percent = (x) => (x * 100).toFixed(1) + '%';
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

    await check('the keyboard alone plays: F keys for the bars, arrows and Enter on the board', async () => {
      const script = resolved(fs.readFileSync(path.join(scripts, 'keys.script'), 'utf8'));
      const dir = path.join(work, 'keys');
      runHeadless(script, dir);
      const page = await newPage();
      await openGame(page, url, script);
      await runInPage(page, script, dir);
      await page.context().close();
    });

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
      await started(page);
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
      const seconds = 5;
      const share = await cpuShares(seconds);
      const all = Object.keys(share.all).reduce((sum, type) => sum + share(type), 0);
      const size = (f) => fs.statSync(path.join(options.site, f)).size;
      console.log(`# idle main menu over ${seconds} s: renderer ${percent(share('renderer'))} ` +
                  `of a core, all of Chromium's processes ${percent(all)}; quorvinta.wasm ` +
                  `${size('quorvinta.wasm')} bytes, quorvinta.js ${size('quorvinta.js')} bytes; ` +
                  `first picture ${Math.round(firstPicture)} ms after the page was opened`);
      // A poll that never sleeps costs a whole core; the clock's redraw once a second, little.
      assert.ok(share('renderer') < 0.2, `the idle page takes ${percent(share('renderer'))}`);
      await page.context().close();
    });

    await check('two tabs keep each other\'s files: each writes back only the files it changed',
                async () => {
      const context = await browser.newContext({ viewport: { width: 900, height: 700 } });
      const one = await newPage(false, context), two = await newPage(false, context);
      for (const page of [one, two]) await openGame(page, url, 'args x\n');
      const upload = (page, name, text) => page.setInputFiles('#upload', {
        name, mimeType: 'application/octet-stream', buffer: Buffer.from(text) });
      const content = (page, name) => page.evaluate((n) => {
        try {
          return FS.readFile('/quorvinta/' + n, { encoding: 'utf8' });
        } catch (e) {
          return null;
        }
      }, name);
      const shows = async (page, name, text) => {
        for (let tries = 0; tries < 100 && await content(page, name) !== text; tries++) {
          await pause(50);
        }
        assert.strictEqual(await content(page, name), text, name);
      };
      await upload(one, 'SHARED.QBS', 'first');
      await shows(two, 'SHARED.QBS', 'first');
      // The second tab's copy of SHARED.QBS may still be the first when it keeps its own file.
      await upload(one, 'ONE.QBS', 'one');
      await upload(one, 'SHARED.QBS', 'second');
      await upload(two, 'TWO.QBS', 'two');
      await shows(two, 'ONE.QBS', 'one');
      await shows(two, 'SHARED.QBS', 'second');
      await shows(one, 'TWO.QBS', 'two');
      const three = await newPage(false, context);
      await openGame(three, url, 'args x\n');
      for (const [name, text] of [['ONE.QBS', 'one'], ['TWO.QBS', 'two'], ['SHARED.QBS', 'second']]) {
        assert.strictEqual(await content(three, name), text, name);
      }
      const listed = await fileNamesListed(three);
      for (const name of ['ONE.QBS', 'SHARED.QBS', 'TWO.QBS']) assert.ok(listed.includes(name), name);
      await context.close();
    });

    // The picture's own colours, as a screenshot of it shows them: a picture scaled by the
    // nearest neighbour has no other.
    const foreignColours = async (page) => {
      const c = await canvasState(page);
      const shot = await page.screenshot({ clip: { x: c.left + 1, y: c.top + 1, width: c.w - 2,
                                                   height: c.h - 2 } });
      return page.evaluate(async ({ png, colors }) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + png;
        await image.decode();
        const canvas = new OffscreenCanvas(image.width, image.height);
        const g = canvas.getContext('2d');
        g.drawImage(image, 0, 0);
        const data = g.getImageData(0, 0, image.width, image.height).data;
        const known = new Set(colors);
        let foreign = 0;
        for (let i = 0; i < data.length; i += 4) {
          if (!known.has((data[i] << 16) | (data[i + 1] << 8) | data[i + 2])) foreign++;
        }
        return foreign;
      }, { png: shot.toString('base64'), colors: palette });
    };

    for (const [held, width, height] of [['upright', 390, 844], ['on its side', 844, 390]]) {
      await check(`a phone held ${held}: the picture fills the screen at 4:3, crisp, the page's ` +
                  'text steps aside, its buttons take a finger', async () => {
        const context = await browser.newContext({ viewport: { width, height },
                                                   deviceScaleFactor: 3, isMobile: true,
                                                   hasTouch: true });
        const page = await newPage(true, context);
        await openGame(page, url, 'args x\n');
        const c = await canvasState(page);
        assert.ok(Math.abs(c.w / c.h - 4 / 3) < 0.01, `the picture is ${c.w}x${c.h}`);
        const filled = width < height ? c.w / width : c.h / height;
        assert.ok(filled >= 0.8, `the picture is ${c.w}x${c.h} on a ${width}x${height} screen`);
        const page_ = await page.evaluate(() => {
          const shown = (e) => e.getClientRects().length > 0;
          return {
            header: document.querySelector('header').getBoundingClientRect().height,
            small: Array.from(document.querySelectorAll('button, summary')).filter(shown)
                .map((e) => [e.textContent.trim(), e.getBoundingClientRect().height])
                .filter(([, h]) => h < 44),
          };
        });
        if (width < height) assert.ok(page_.header <= 0.1 * height, `header ${page_.header} px`);
        assert.deepStrictEqual(page_.small, [], 'controls less than 44 px high');
        assert.strictEqual(await foreignColours(page), 0, 'pixels of colours not in the picture');
        await context.close();
      });
    }

    await check('the picture follows its box when the files panel opens and closes', async () => {
      const page = await newPage();
      await openGame(page, url, 'args x\n');
      await page.setInputFiles('#upload', Array.from({ length: 30 }, (_, i) => ({
        name: `F${i}.QBS`, mimeType: 'application/octet-stream', buffer: Buffer.from('x') })));
      await page.waitForFunction(() => document.getElementById('file-list').textContent
                                           .includes('F29.QBS'));
      const before = await canvasState(page);
      // With no resize of the window, the picture takes its box's new size, inside it.
      const follows = (opened) => page.waitForFunction(({ opened, height }) => {
        const c = document.getElementById('screen').getBoundingClientRect();
        const s = document.getElementById('stage').getBoundingClientRect();
        return c.top >= s.top - 0.5 && c.bottom <= s.bottom + 0.5 &&
               Math.abs((c.top + c.bottom) / 2 - (s.top + s.bottom) / 2) < 1 &&
               (opened ? c.height < height : c.height === height);
      }, { opened, height: before.h }, { timeout: 2000 });
      await page.click('#files summary');
      await follows(true);
      await page.click('#files summary');
      await follows(false);
      assert.deepStrictEqual(await canvasState(page), before);
      await page.context().close();
    });

    await check('the files panel and its buttons work from the keyboard; the picture shows its ' +
                'focus', async () => {
      const page = await newPage();
      // Listened for from the start: the browser is told to hand file choosers over only then.
      const choosers = [];
      page.on('filechooser', (c) => choosers.push(c));
      await openGame(page, url, 'args x\n');
      const focused = () => page.evaluate(() => document.activeElement.id ||
                                                document.activeElement.tagName);
      assert.strictEqual(await focused(), 'screen');
      await page.keyboard.press('Tab');
      assert.strictEqual(await focused(), 'SUMMARY');
      await page.keyboard.press('Enter');
      assert.ok(await page.evaluate(() => document.getElementById('files').open), 'the panel opens');
      // Past the files' links, as many as the game has written by now.
      const tabTo = async (want, key) => {
        for (let i = 0; i < 20 && await focused() !== want; i++) await page.keyboard.press(key);
        assert.strictEqual(await focused(), want);
      };
      await tabTo('download-all', 'Tab');
      await page.keyboard.press('Tab');
      assert.strictEqual(await focused(), 'upload-button');
      await page.keyboard.press('Enter');
      for (let tries = 0; tries < 40 && choosers.length === 0; tries++) await pause(50);
      assert.strictEqual(choosers.length, 1, 'Enter on "Upload files" opens a file chooser');
      await tabTo('screen', 'Shift+Tab');
      assert.notStrictEqual(await page.evaluate(
          () => getComputedStyle(document.getElementById('screen')).outlineStyle), 'none');
      await page.context().close();
    });

    await check('a file the page cannot take is named in the console', async () => {
      const page = await newPage();
      const said = [];
      page.on('console', (m) => said.push(m.text()));
      await openGame(page, url, 'args x\n');
      // A directory stands where the file would go.
      await page.evaluate(() => FS.mkdir('/quorvinta/BOARDS'));
      await page.setInputFiles('#upload', { name: 'BOARDS', mimeType: 'application/octet-stream',
                                            buffer: Buffer.from('x') });
      for (let tries = 0; tries < 50 && !said.some((t) => /BOARDS/.test(t)); tries++) {
        await pause(50);
      }
      assert.ok(said.some((t) => /^quorvinta: BOARDS could not be uploaded/.test(t)),
                said.join('\n'));
      await page.context().close();
    });

    const noWasm = siteCopy('no-wasm', (d) => fs.rmSync(path.join(d, 'quorvinta.wasm')));
    const shortWasm = siteCopy('short-wasm',
                               (d) => fs.truncateSync(path.join(d, 'quorvinta.wasm'), 4096));
    const noJs = siteCopy('no-js', (d) => fs.rmSync(path.join(d, 'quorvinta.js')));
    for (const [what, site, init, message] of [
      ['quorvinta.wasm is missing', noWasm, null, /quorvinta\.wasm, could not be loaded/],
      ['quorvinta.wasm is cut short', shortWasm, null, /quorvinta\.wasm, could not be loaded/],
      ['quorvinta.js is missing', noJs, null, /quorvinta\.js, could not be loaded/],
      ['the browser has no WebAssembly', options.site, () => { delete window.WebAssembly; },
       /needs WebAssembly/],
    ]) {
      await check(`the page says so when ${what}`, async () => {
        const context = await browser.newContext({ viewport: { width: 900, height: 700 } });
        const page = await context.newPage();
        if (init) await page.addInitScript(init);
        await page.goto((site === options.site ? url : await serve(site)) + '?args=x');
        const failure = page.locator('#failure');
        await failure.waitFor({ state: 'visible', timeout: 10000 });
        assert.match(await failure.innerText(), message);
        await context.close();
      });
    }

    await check('without IndexedDB the game plays and the page says its files are not kept',
                async () => {
      const page = await newPage();
      await page.addInitScript(() => { delete window.indexedDB; });
      await openGame(page, url, 'args x\n');
      assert.match(await page.locator('#keeping').innerText(), /keeps no files/);
      await page.setInputFiles('#upload', { name: 'MINE.QBS', mimeType: 'application/octet-stream',
                                            buffer: Buffer.from('x') });
      await page.waitForFunction(() => document.getElementById('file-list').textContent
                                           .includes('MINE.QBS'));
      await page.context().close();
    });

    await check('without JavaScript the page says the game needs it', async () => {
      const context = await browser.newContext({ javaScriptEnabled: false });
      const page = await context.newPage();
      await page.goto(url);
      const note = page.locator('noscript .failure');
      assert.ok(await note.isVisible(), 'the note is shown');
      assert.match(await note.innerText(), /^Quorvinta needs JavaScript/);
      await context.close();
    });

    await check('the server answers with the site\'s files alone, compressed where the client ' +
                'takes it', async () => {
      for (const [file, status, type] of [
        ['', 200, 'text/html; charset=utf-8'], ['index.html', 200, 'text/html; charset=utf-8'],
        ['page.js', 200, 'text/javascript; charset=utf-8'],
        ['quorvinta.js', 200, 'text/javascript; charset=utf-8'],
        ['quorvinta.wasm', 200, 'application/wasm'], ['favicon.png', 200, 'image/png'],
        ['mqtt.min.js', 200, 'text/javascript; charset=utf-8'],
        ['?args=x', 200, 'text/html; charset=utf-8'],
        ['CMakeCache.txt', 404], ['src/', 404], ['CMakeFiles/', 404], ['page.js/', 404],
      ]) {
        const answer = await fetchRaw(url + file);
        assert.strictEqual(answer.status, status, file);
        if (type) assert.strictEqual(answer.headers['content-type'], type, file);
      }
      const wasm = fs.readFileSync(path.join(options.site, 'quorvinta.wasm'));
      const plain = await fetchRaw(url + 'quorvinta.wasm', { 'Accept-Encoding': 'identity' });
      assert.strictEqual(plain.headers['content-encoding'], undefined);
      assert.ok(plain.body.equals(wasm), 'the program as it is');
      const packed = await fetchRaw(url + 'quorvinta.wasm', { 'Accept-Encoding': 'br, gzip' });
      assert.strictEqual(packed.headers['content-encoding'], 'gzip');
      assert.ok(zlib.gunzipSync(packed.body).equals(wasm), 'the program, compressed');
      assert.ok(packed.body.length < wasm.length / 2, `${packed.body.length} bytes compressed`);
    });

    // Remote play: the page against the desktop's program, and against another page, through a
    // mosquitto of the test's own. Every side ends with the files of the same game played on one
    // mouse.
    const sameFiles = async (page, dir) => {
      for (const name of ['QUORVINT.GAM', 'SAVEGAME.QRV']) {
        const want = fs.readFileSync(path.join(dir, name));
        assert.ok((await pageFile(page, name)).equals(want), `${name} is the local game's`);
      }
    };
    // A mosquitto of the case's own and the game of `type`, whose local game (on one mouse) is
    // under way already.
    const remoteGame = async (name, type) => {
      const broker = new Broker('broker-' + name);
      brokers.push(broker);
      await broker.start();
      const dir = path.join(work, 'remote-' + name);
      const game = planRemoteGame(type, dir, broker);
      const local = path.join(dir, 'local');
      return { broker, dir, game, local, played: startHeadless(game.local, local, game.files) };
    };
    // A hosting page's settings and start position go in as a player puts them in: uploaded.
    const uploadFiles = async (page, dir) => {
      const names = fs.readdirSync(dir);
      await page.setInputFiles('#upload', names.map((n) => path.join(dir, n)));
      await page.waitForFunction((want) => want.every((n) => document.getElementById('file-list')
                                                              .textContent.includes(n)), names);
    };
    // The runner's side ended well, and its script never waited in vain for the page.
    const desktopPlayed = async (run) => {
      const desktop = await run;
      assert.strictEqual(desktop.code, 0, desktop.log);
      assert.ok(!/await gave up/.test(desktop.log), 'the desktop never waited in vain');
    };
    await check('the page joins the desktop\'s game by its link, and plays it to the end through ' +
                'a broker restarted midway', async () => {
      const { broker, dir, game, local, played } = await remoteGame('desktop', 'standard');
      const hosted = startHeadless(game.host, path.join(dir, 'host'), game.files);
      const page = await newPage();
      await page.goto(url + remoteQuery(game.guest, { join: 'QV-7K2M-XR9P-4TQA',
                                                      broker: broker.ws }));
      await started(page);
      // The broker goes away after the page's second move, and comes back.
      await runInPage(page, resolved(game.guest), null, false, async (line) => {
        if (line === 'dump turn3.txt') await broker.restart();
      });
      assert.strictEqual((await played).code, 0);
      assert.ok(await page.evaluate(() => Module.qv.broker.connections()) >= 2,
                'the page connected again after the restart');
      await desktopPlayed(hosted);
      await sameFiles(page, local);
      assert.ok(fs.readFileSync(path.join(dir, 'host', 'QUORVINT.GAM'))
                    .equals(fs.readFileSync(path.join(local, 'QUORVINT.GAM'))));
      await page.context().close();
    });

    await check('two pages play a remote game: the one that hosts shows the link, the other opens ' +
                'it', async () => {
      const { broker, game, local, played } = await remoteGame('pages', 'multi');
      const host = await newPage();
      await openGame(host, url, 'args x\n');
      await uploadFiles(host, game.files);
      await host.goto(url + remoteQuery(game.host, { broker: broker.ws }));
      await started(host);
      const hosting = runInPage(host, resolved(game.host), null);
      const link = await (await host.waitForSelector('#join-link', { timeout: 30000 }))
                             .getAttribute('href');
      const joins = new URL(link);
      assert.match(joins.searchParams.get('join'), /^QV-[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}$/);
      assert.strictEqual(joins.searchParams.get('broker'), broker.ws);
      // Waiting for its guest, the page sleeps as an idle menu does.
      await pause(1000);
      const waiting = (await cpuShares(3))('renderer');
      console.log(`# a page hosting and waiting for its guest over 3 s: renderer ` +
                  `${percent(waiting)} of a core`);
      assert.ok(waiting < 0.2, `the waiting page takes ${percent(waiting)}`);
      const guest = await newPage();
      await guest.goto(link + '&args=x');
      await started(guest);
      await Promise.all([hosting, runInPage(guest, resolved(game.guest), null)]);
      assert.strictEqual((await played).code, 0);
      // Once the other side is in, the link is gone.
      assert.strictEqual(await host.locator('#join-link').count(), 0);
      await sameFiles(host, local);
      await sameFiles(guest, local);
      await host.context().close();
      await guest.context().close();
    });

    // The page plays one side, the desktop the other; the page is reloaded once the other side
    // has answered its first move, and both go on from the turn the game is at.
    for (const [side, type] of [['guest', 'three'], ['host', 'standard']]) {
      await check(`a page reloaded in the middle of a remote game, as the ${side}, comes back to ` +
                  'it at its turn', async () => {
        const { broker, dir, game, local, played } = await remoteGame('reload-' + side, type);
        const otherDir = path.join(dir, 'desktop');
        const guest = side === 'guest';
        const page = await newPage();
        let other = null;
        if (guest) {
          other = startHeadless(game.host, otherDir, game.files);
        } else {
          await openGame(page, url, 'args x\n');
          await uploadFiles(page, game.files);
        }
        const script = guest ? game.guest : game.host;
        await page.goto(url + remoteQuery(script, guest ? { join: 'QV-7K2M-XR9P-4TQA',
                                                            broker: broker.ws }
                                                          : { broker: broker.ws }));
        await started(page);
        const [mine, theirs] = guest ? [1, 2] : [2, 3];
        const cut = script.indexOf(`dump turn${mine}.txt\n`);
        const firstPart = runInPage(page, resolved(script.slice(0, cut)), null);
        if (!guest) {
          // The desktop joins by the code the page made; the page's own address keeps it.
          const link = new URL(await (await page.waitForSelector('#join-link', { timeout: 30000 }))
                                       .getAttribute('href'));
          const code = link.searchParams.get('join');
          assert.strictEqual(new URL(page.url()).searchParams.get('code'), code);
          other = startHeadless(game.guest.replace('QV-7K2M-XR9P-4TQA', code), otherDir,
                                game.files);
        }
        await firstPart;
        // The desktop has had this side's move and made its own; the page keeps what resumes
        // the game.
        for (let tries = 0; !fs.existsSync(path.join(otherDir, `turn${theirs}.txt`)); tries++) {
          assert.ok(tries < 300, `the desktop never made turn ${theirs}`);
          await pause(100);
        }
        await page.waitForFunction(() => document.getElementById('file-list').textContent
                                             .includes('QUORVINT.RMT'));
        await page.reload();
        await started(page);
        await runInPage(page, resolved(guest ? game.guestFrom3 : game.hostFrom4), null);
        assert.strictEqual((await played).code, 0);
        await desktopPlayed(other);
        await sameFiles(page, local);
        await page.context().close();
      });
    }

    await check('a broker that cannot be reached is said on the page as on the desktop', async () => {
      const port = await freePort();  // nothing listens there
      const dir = path.join(work, 'unreachable');
      const script = `args x --remote=mqtt://127.0.0.1:${port} --join=QV-7K2M-XR9P-4TQA\n` +
                     'wait 6000\nshot unreachable.png\n';
      runHeadless(script, dir);
      const page = await newPage();
      await page.goto(url + remoteQuery(script, { join: 'QV-7K2M-XR9P-4TQA',
                                                  broker: `ws://127.0.0.1:${port}` }));
      await started(page);
      await runInPage(page, script, dir);
      assert.strictEqual(await page.evaluate(() => Module.qv.broker.connections()), 0);
      await page.context().close();
    });

    await check('the page raised no script error', async () => {
      assert.deepStrictEqual(errors, []);
    });
  } finally {
    await browser.close();
    for (const server of servers) server.kill();
    for (const broker of brokers) await broker.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(`${results.passed} passed, ${results.failed} failed`);
  process.exit(results.failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
