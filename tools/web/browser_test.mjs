// Plays the browser build in headless Chromium as a child would, by touch:
// the page loads and draws, the hub's buttons are where the game says they
// are, a tap on each opens its game, and progress outlives a reload.
//   node tools/web/browser_test.mjs build-web/app [--shots DIR]
// Chromium is driven over its DevTools protocol through a pipe, with nothing
// but node itself. Prints one line per check and a closing "N passed, N failed".
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { serve } from './serve.mjs';

const dir = process.argv[2] || 'build-web/app';
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? process.argv[shotsAt + 1] : null;
// --first-frames N: only load the page N times and print the first frame's
// times (milliseconds from navigation), for docs/performance.md.
const timesAt = process.argv.indexOf('--first-frames');
const timedLoads = timesAt > 0 ? Number(process.argv[timesAt + 1]) : 0;

// ---- Chromium over the DevTools pipe -----------------------------------------
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no Chromium on PATH (Debian: chromium), or set CHROMIUM');
}

class Browser {
  constructor(width, height) {
    this.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'truckyard-chromium-'));
    const args = ['--headless=new', '--remote-debugging-pipe', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--no-first-run', '--no-default-browser-check', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--disable-quic', '--autoplay-policy=user-gesture-required', `--window-size=${width},${height}`,
      `--user-data-dir=${this.profile}`, 'about:blank'];
    // Chromium's sandbox will not start as root; the game's players are never root.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    // In a process group of its own, so that closing it ends its helpers too.
    this.proc = spawn(findChromium(), args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'], detached: true });
    this.proc.stderr.on('data', () => {});
    this.out = this.proc.stdio[3];
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    let buffer = Buffer.alloc(0);
    this.proc.stdio[4].on('data', (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0; buffer = buffer.subarray(end + 1)) {
        const msg = JSON.parse(buffer.subarray(0, end).toString());
        if (msg.id && this.waiting.has(msg.id)) {
          const { resolve, reject } = this.waiting.get(msg.id);
          this.waiting.delete(msg.id);
          if (msg.error) reject(new Error(msg.error.message)); else resolve(msg.result);
        } else if (msg.method) {
          for (const l of this.listeners) l(msg);
        }
      }
    });
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    this.out.write(JSON.stringify({ id, method, params, sessionId }) + '\0');
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
  async close() {
    const gone = new Promise((r) => this.proc.once('exit', r));
    try {
      process.kill(-this.proc.pid, 'SIGKILL');
    } catch {
      this.proc.kill('SIGKILL');
    }
    await gone;
    // A helper process may still be writing its last files: try a few
    // times; a profile left in the temporary folder harms nothing.
    for (let i = 0; i < 10; ++i) {
      try {
        fs.rmSync(this.profile, { recursive: true, force: true });
        return;
      } catch {
        await sleep(200);
      }
    }
    console.log(`note: ${this.profile} could not be removed`);
  }
}

class Page {
  static async open(browser, width, height) {
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(browser, sessionId, width, height);
    page.errors = [];
    browser.listeners.push((m) => {
      if (m.sessionId !== sessionId) return;
      if (process.env.TRUCKYARD_WEB_DEBUG && m.method === 'Runtime.consoleAPICalled')
        console.error('page: ' + m.params.args.map((a) => a.value).join(' '));
      if (m.method === 'Runtime.exceptionThrown') page.errors.push(m.params.exceptionDetails.text);
      if (m.method === 'Runtime.consoleAPICalled' && m.params.type === 'error')
        page.errors.push(m.params.args.map((a) => a.value).join(' '));
    });
    await page.send('Page.enable');
    await page.send('Runtime.enable');
    await page.size(width, height);
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    return page;
  }
  constructor(browser, sessionId, width, height) {
    Object.assign(this, { browser, sessionId, width, height });
  }
  send(method, params) { return this.browser.send(method, params, this.sessionId); }
  async size(width, height) {
    this.width = width;
    this.height = height;
    await this.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: true });
  }
  async eval(expression) {
    const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) {
      const d = r.exceptionDetails;
      throw new Error(`${expression}: ${d.exception && d.exception.description ? d.exception.description : d.text}`);
    }
    return r.result.value;
  }
  probe(request) {
    return this.eval(`Module.ccall ? JSON.parse(Module.ccall('truckyard_probe', 'string', ['string'], [${JSON.stringify(request)}])) : null`);
  }
  async waitFor(expression, seconds, what) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      let v;
      try { v = await this.eval(expression); } catch { v = undefined; }
      if (v) return v;
      if (Date.now() > until) throw new Error(`${what}: not within ${seconds} s`);
      await sleep(50);
    }
  }
  // Loads the page afresh and waits for the game's first frame on screen.
  async load(url) {
    await this.send('Page.navigate', { url });
    await this.waitFor('typeof Module === "object" && Module !== null && Module.firstFrameMs', 60, 'the first frame');
    return this.eval('Module.firstFrameMs');
  }
  async tap(x, y) {
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await sleep(80);
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }
  // A button's centre in the page's own pixels (the canvas may be drawn at
  // another resolution than it shows).
  async button(pathName) {
    const b = await this.probe(`button ${pathName}`);
    if (!b || b.error) throw new Error(`${pathName}: ${b ? b.error : 'the game is not running'}`);
    return { ...b, px: (b.x * this.width) / b.width, py: (b.y * this.height) / b.height };
  }
  async screenshot(name) {
    const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
    const png = Buffer.from(data, 'base64');
    if (shots) {
      fs.mkdirSync(shots, { recursive: true });
      fs.writeFileSync(path.join(shots, `${name}.png`), png);
    }
    return decodePng(png);
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- PNG pixels (8-bit RGB or RGBA, as Chromium writes them) ---------------
function decodePng(buf) {
  let pos = 8, width = 0, height = 0, type = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos);
    const kind = buf.toString('ascii', pos + 4, pos + 8);
    const body = buf.subarray(pos + 8, pos + 8 + len);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('screenshot: not an 8-bit, non-interlaced PNG');
      type = body[9];
    } else if (kind === 'IDAT') idat.push(body);
    pos += 12 + len;
  }
  const bpp = type === 6 ? 4 : type === 2 ? 3 : 0;
  if (!bpp) throw new Error(`screenshot: PNG colour type ${type}`);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  const px = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? px[y * stride + i - bpp] : 0;
      const b = y > 0 ? px[(y - 1) * stride + i] : 0;
      const c = i >= bpp && y > 0 ? px[(y - 1) * stride + i - bpp] : 0;
      let v = src[i];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      px[y * stride + i] = v & 255;
    }
  }
  return { width, height, at: (x, y) => { const o = (Math.round(y) * width + Math.round(x)) * bpp; return [px[o], px[o + 1], px[o + 2]]; } };
}

// Share of pixels (on a grid) that are not black, and how many colours show.
function looks(img) {
  let lit = 0, n = 0;
  const colours = new Set();
  for (let y = 2; y < img.height; y += 8)
    for (let x = 2; x < img.width; x += 8) {
      const [r, g, b] = img.at(x, y);
      ++n;
      if (r + g + b > 30) ++lit;
      colours.add(`${r >> 4},${g >> 4},${b >> 4}`);
    }
  return { lit: lit / n, colours: colours.size };
}

// ---- the checks ---------------------------------------------------------------
let passed = 0, failed = 0;
function check(what, ok, detail = '') {
  if (ok) ++passed; else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ': ' + detail : ''}`);
}

const hubButtons = [
  ['/Canvas/Buttons/Game1', 'Game1Menu'], ['/Canvas/Buttons/Game2', 'Game2Menu'],
  ['/Canvas/Buttons/Game3', 'Game3Menu'], ['/Canvas/Buttons/Game4', 'Game4_MatchTriple'],
  ['/Canvas/Buttons/Game5', 'Game5_Menu_Multi'], ['/Canvas/Buttons/Game7', 'Game1_Menu_NumberZnak'],
  ['/Canvas/Buttons/Game11', 'Game11_Routelay'],
];

async function main() {
  const server = await serve(dir, 0);
  const url = `http://127.0.0.1:${server.address().port}/index.html`;
  const browser = new Browser(1280, 720);
  const figures = {};
  try {
    const page = await Page.open(browser, 1280, 720);
    if (timedLoads > 0) {
      const times = [];
      for (let i = 0; i < timedLoads; ++i) times.push(Math.round(await page.load(url)));
      const sorted = [...times].sort((x, y) => x - y);
      console.log(`first frame ms: ${times.join(' ')}; median ${sorted[Math.floor(sorted.length / 2)]}`);
      return;
    }
    figures.firstFrameMs = Math.round(await page.load(url));
    check('the page loads and shows its first frame', figures.firstFrameMs > 0, `${figures.firstFrameMs} ms after navigation`);
    await sleep(300);
    const hub = await page.screenshot('hub');
    const l = looks(hub);
    check('the hub is drawn, not black', l.lit > 0.9 && l.colours >= 8, `${Math.round(l.lit * 100)} % lit, ${l.colours} colours`);
    for (const [p] of hubButtons) {
      const b = await page.button(p);
      const inside = b.px > 0 && b.py > 0 && b.px < page.width && b.py < page.height;
      // Inside the button, around its picture and word: the button's own
      // colour, at 5 or more of a 5 x 5 grid of points over its rectangle.
      const want = b.colour.map((c) => Math.round(c * 255));
      let own = 0;
      for (let i = 1; i <= 5; ++i)
        for (let j = 1; j <= 5; ++j) {
          const x = ((b.rect[0] + (b.rect[2] * i) / 6) * page.width) / b.width;
          const y = ((b.rect[1] + (b.rect[3] * j) / 6) * page.height) / b.height;
          const [r, g, bl] = hub.at(x, y);
          if (Math.abs(r - want[0]) + Math.abs(g - want[1]) + Math.abs(bl - want[2]) < 60) ++own;
        }
      check(`hub button ${p} is where the game has it`, inside && own >= 5, `at (${Math.round(b.px)}, ${Math.round(b.py)}), ${own} of 25 points show its colour ${want.slice(0, 3)}`);
    }

    // Every game by a finger's tap on its hub button.
    for (const [p, scene] of hubButtons) {
      await page.load(url);
      const b = await page.button(p);
      await page.tap(b.px, b.py);
      let now = '';
      try {
        now = (await page.waitFor(`(function(){var s=JSON.parse(Module.ccall('truckyard_probe','string',['string'],['scene'])).scene;return s===${JSON.stringify(scene)}&&s;})()`, 10, scene));
      } catch { now = (await page.probe('scene')).scene; }
      await sleep(500);
      const shot = looks(await page.screenshot(scene));
      check(`a tap on ${p} opens ${scene}`, now === scene && shot.lit > 0.5 && shot.colours >= 4, `scene ${now}, ${Math.round(shot.lit * 100)} % lit`);
    }
    const sounds = await page.probe('sounds');
    check('taps are heard', sounds.some((s) => s.includes('BUTTONPRESS')), sounds.slice(0, 3).join(' '));
    const audio = await page.eval('Module.audioStates ? Module.audioStates() : []');
    check('the sound output runs after the first touch', audio.includes('running'), JSON.stringify(audio));

    // Progress outlives a reload: the runner's subtraction chosen by touch.
    await page.load(url);
    let b = await page.button('/Canvas/Buttons/Game7');
    await page.tap(b.px, b.py);
    await page.waitFor(`JSON.parse(Module.ccall('truckyard_probe','string',['string'],['scene'])).scene==='Game1_Menu_NumberZnak'`, 10, 'the operation menu');
    b = await page.button('/Canvas/Operations/Minus');
    await page.tap(b.px, b.py);
    await page.waitFor(`JSON.parse(Module.ccall('truckyard_probe','string',['string'],['scene'])).scene==='Game1_Menu_Number'`, 10, 'the level menu');
    const before = (await page.probe('prefs Game1NumberZnak')).value;
    await sleep(500);  // the copy into IndexedDB is under way
    await page.load(url);
    const after = (await page.probe('prefs Game1NumberZnak')).value;
    check('progress is kept across a reload', before === 1 && after === 1, `Game1NumberZnak ${before} before, ${after} after`);

    // A dressed scene through WebGL 2: the runner's level has a sky that
    // deepens upwards (its shader built), not the flat background.
    b = await page.button('/Canvas/Buttons/Game7');
    await page.tap(b.px, b.py);
    await page.waitFor(`JSON.parse(Module.ccall('truckyard_probe','string',['string'],['scene'])).scene==='Game1_Menu_NumberZnak'`, 10, 'the operation menu');
    b = await page.button('/Canvas/Operations/Minus');
    await page.tap(b.px, b.py);
    await page.waitFor(`JSON.parse(Module.ccall('truckyard_probe','string',['string'],['scene'])).scene==='Game1_Menu_Number'`, 10, 'the level menu');
    b = await page.button('/Canvas/Levels/Level1');
    await page.tap(b.px, b.py);
    await page.waitFor(`JSON.parse(Module.ccall('truckyard_probe','string',['string'],['scene'])).scene==='Game1_Level_NumberZnak'`, 10, 'the runner level');
    await sleep(800);
    const level = await page.screenshot('runner_dressed');
    // The top of the sky and just above the horizon, right of the progress bar.
    const top = level.at(1000, 3), low = level.at(1000, 70);
    check('the runner level shows its sky', top[2] > 200 && top[0] < low[0] - 15, `top ${top.slice(0, 3)}, near the horizon ${low.slice(0, 3)}`);
    await page.load(url);  // back to the hub

    // A tablet held upright: the canvas follows, and the hub still fits.
    await page.size(720, 1280);
    await sleep(500);
    const screen = await page.probe('screen');
    const upright = looks(await page.screenshot('hub_portrait'));
    check('the canvas follows a turn to portrait', screen.width === 720 && screen.height === 1280 && upright.lit > 0.9,
          `drawable ${screen.width}x${screen.height}`);
    for (const [p] of hubButtons) {
      let where;
      try {
        const b = await page.button(p);
        where = b.px > 0 && b.py > 0 && b.px < page.width && b.py < page.height ? '' : `at (${b.px}, ${b.py})`;
      } catch (e) { where = e.message; }
      check(`hub button ${p} is on the upright screen`, !where, where);
    }
    check('no script errors on the page', page.errors.length === 0, page.errors.slice(0, 3).join(' | '));
  } catch (e) {
    check('the browser test ran to its end', false, e.message);
  } finally {
    await browser.close();
    server.close();
  }
  if (timedLoads > 0) process.exit(0);
  for (const f of ['index.wasm', 'index.js', 'index.data', 'index.html']) {
    const data = fs.readFileSync(path.join(dir, f));
    figures[f] = { bytes: data.length, gzip: zlib.gzipSync(data, { level: 9 }).length };
  }
  console.log('figures ' + JSON.stringify(figures));
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main();
