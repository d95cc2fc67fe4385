// What the page's tests and benchmarks share: a static server over web/ and headless Chromium.
import http from 'node:http';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch {}
  }
  throw new Error('no chromium on PATH (set CHROMIUM)');
}

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png' };
export function serve() {
  const server = http.createServer((req, res) => {
    const file = path.join(root, decodeURIComponent(new URL(req.url, 'http://x').pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      if (req.url === '/' || req.url.startsWith('/?')) return serveFile(path.join(root, 'index.html'), res);
      res.writeHead(404); return res.end();
    }
    serveFile(file, res);
  });
  return new Promise(r => server.listen(0, '127.0.0.1', () => r(server)));
}
function serveFile(file, res) {
  res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
}

// Chromium found on the PATH (or CHROMIUM=path), headless, in a new empty profile (the caller
// removes it after closing the browser).
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwick-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');  // Chromium's sandbox refuses root
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: 'new', args,
    defaultViewport: { width: 1100, height: 700 } });
  return { browser, profile };
}
