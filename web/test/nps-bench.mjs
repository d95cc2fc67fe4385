// Nodes per second of the engine in the page (a Web Worker in headless Chromium) beside the
// native build, one thread each, the same search from each variant's start position:
//   node test/nps-bench.mjs [NATIVE_BINARY] [MILLISECONDS]   (default ../build/tarnwick, 5000)
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { root, serve, launch } from './browser.mjs';

const native = path.resolve(process.argv[2] || path.join(root, '..', 'build', 'tarnwick'));
const ms = Number(process.argv[3] || 5000);
const variants = ['chess', 'spartan', 'seirawan', 'berolina'];
const commands = v => ['uci', `setoption name UCI_Variant value ${v}`, 'position startpos', `go movetime ${ms}`];
const lastNps = lines => Number([...lines.join('\n').matchAll(/ nps (\d+)/g)].pop()[1]);

function nativeNps(variant) {
  return new Promise(resolve => {
    const engine = spawn(native);
    let out = '';
    engine.stdout.on('data', d => {
      out += d;
      if (/^bestmove/m.test(out)) { engine.stdin.end('quit\n'); resolve(lastNps(out.split('\n'))); }
    });
    engine.stdin.write(commands(variant).join('\n') + '\n');
  });
}

const server = await serve();
const { browser, profile } = await launch();
const page = await browser.newPage();
await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
await page.waitForFunction(() => window.tarnwick && tarnwick.loadedAt !== null, { timeout: 30000 });
console.log('variant     native nps   page nps   page/native');
for (const variant of variants) {
  const n = await nativeNps(variant);
  const lines = await page.evaluate(lines => new Promise(resolve => {
    const worker = new Worker('worker.js');
    const got = [];
    worker.onmessage = e => { got.push(e.data); if (e.data.startsWith('bestmove')) { worker.terminate(); resolve(got); } };
    for (const l of lines) worker.postMessage(l);
  }), commands(variant));
  const w = lastNps(lines);
  console.log(`${variant.padEnd(10)} ${String(n).padStart(11)} ${String(w).padStart(10)}   ${(w / n).toFixed(2)}`);
}
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
