// Views of the page for the documentation: a game in progress and an analysis in each variant,
// and Seirawan's gating picker, saved as PNG files in DIR.
//   node test/screenshots.mjs DIR
import fs from 'node:fs';
import path from 'node:path';
import { serve, launch } from './browser.mjs';

const dir = process.argv[2];
if (!dir) { console.error('usage: node test/screenshots.mjs DIR'); process.exit(2); }
fs.mkdirSync(dir, { recursive: true });
const server = await serve();
const { browser, profile } = await launch();
const page = await browser.newPage();
await page.setViewport({ width: 1000, height: 600 });
await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
const waitFor = (f, ...args) => page.waitForFunction(f, { timeout: 60000, polling: 50 }, ...args);
const idle = () => waitFor(() => tarnwick.loadedAt !== null && !tarnwick.ui.busy && !tarnwick.ui.thinking);
await idle();

async function clickMove(move) {
  await page.click(`[data-square="${move.slice(0, 2)}"]`);
  await page.click(`[data-square="${move.slice(2, 4)}"]`);
  if (await page.$('#picker:not([hidden])')) await page.click(`#picker button[data-move="${move}"]`);
}

for (const variant of ['chess', 'spartan', 'seirawan', 'berolina']) {
  await page.select('#movetime', '500');
  await page.select('#clock', '3+2');
  await page.select('#mode', 'white');
  await page.select('#variant', variant);
  await idle();
  // The player's side takes the engine's own choice at the lowest strength, so the game looks played.
  for (let i = 0; i < 8; i++) {
    const legal = await page.evaluate(() => tarnwick.game.legal);
    const gating = legal.filter(m => m.length === 5 && variant === 'seirawan');
    const pick = gating.length && i % 3 === 1 ? gating[0] : legal[(i * 7 + 3) % legal.length];
    await clickMove(pick);
    await waitFor(n => tarnwick.game.moves.length >= n + 2 || tarnwick.game.over, i * 2);
    await idle();
  }
  await page.screenshot({ path: path.join(dir, `game-${variant}.png`) });
  await page.select('#mode', 'analyse');
  await waitFor(() => Number((document.getElementById('an-depth').textContent.split(' ')[1]) || 0) >= 12);
  await page.screenshot({ path: path.join(dir, `analysis-${variant}.png`) });
  await page.select('#mode', 'white');
  await idle();
}
await page.select('#variant', 'seirawan');
await idle();
await page.click('[data-square="b1"]');
await page.click('[data-square="c3"]');
await page.waitForSelector('#picker:not([hidden])');
await page.screenshot({ path: path.join(dir, 'gating-picker.png') });
await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
