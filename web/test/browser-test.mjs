// The page in headless Chromium: it loads, plays a game to its end against the engine in each
// variant (every move checked against the engine's legal lists, replayed under Node.js), takes
// back and starts anew while the engine thinks, makes a Seirawan gating move and a Berolina
// pawn move by clicks, analyses, and logs no console error.
//   node test/browser-test.mjs        (CHROMIUM=path picks the browser; SCREENSHOTS=dir saves views)
import fs from 'node:fs';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { root, serve, launch } from './browser.mjs';

const shots = process.env.SCREENSHOTS || '';

// The web build under Node.js as the referee: the legal moves of each position of a game.
async function refereeCheck(variant, fen, moves) {
  const engine = spawn(process.execPath, ['--no-experimental-fetch', path.join(root, 'engine/tarnwick.js')]);
  let out = '';
  engine.stdout.on('data', d => { out += d; });
  const lines = ['uci', `setoption name UCI_Variant value ${variant}`];
  for (let i = 0; i <= moves.length; i++) {
    const start = fen ? `fen ${fen}` : 'startpos';
    lines.push(`position ${start}${i ? ' moves ' + moves.slice(0, i).join(' ') : ''}`, 'go perft 1');
  }
  lines.push('quit');
  engine.stdin.end(lines.join('\n') + '\n');
  await new Promise(r => engine.on('close', r));
  const lists = out.split('Nodes searched').slice(0, moves.length + 1)
    .map(block => block.split('\n').map(l => l.match(/^(\S+): \d+$/)).filter(Boolean).map(m => m[1]));
  moves.forEach((m, i) => { if (!lists[i].includes(m)) throw new Error(`${variant}: move ${i + 1} ${m} is not legal`); });
  return lists[moves.length];
}

// The web build under Node.js, fed line by line: resolves with its output once a line of the
// output passes done() (the input then ends).
function nodeEngine(steps, done) {
  const engine = spawn(process.execPath, ['--no-experimental-fetch', path.join(root, 'engine/tarnwick.js')]);
  let out = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { engine.kill(); reject(new Error(`no end; output:\n${out.slice(-500)}`)); }, 20000);
    engine.stdout.on('data', d => {
      out += d;
      if (out.split('\n').some(done)) { clearTimeout(timer); engine.stdin.end('quit\n'); resolve(out); }
    });
    (async () => {
      for (const [line, wait] of steps) {
        engine.stdin.write(line + '\n');
        if (wait) await new Promise(r => setTimeout(r, wait));
      }
    })();
  });
}

let failures = 0;
async function check(name, f) {
  const t0 = Date.now();
  try { await f(); console.log(`ok    ${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`); }
  catch (e) { failures++; console.log(`FAIL  ${name}: ${e.message}`); }
}
function assert(cond, text) { if (!cond) throw new Error(text); }

await check('under Node.js the web build answers stop and new input while it searches', async () => {
  for (const [name, setup] of [['one thread', []], ['Threads 2 asked for', ['setoption name Threads value 2']]]) {
    const out = await nodeEngine([['uci', 0], ...setup.map(l => [l, 0]), ['position startpos', 0], ['go infinite', 800],
      ['isready', 200], ['stop', 0]], l => l.startsWith('bestmove'));
    const lines = out.split('\n');
    const ready = lines.indexOf('readyok'), best = lines.findIndex(l => l.startsWith('bestmove'));
    assert(ready > 0 && best > ready, `${name}: readyok and bestmove not both answered during the search`);
    assert(/^info depth \d+/m.test(out), `${name}: no search lines`);
  }
});

const server = await serve();
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const { browser, profile } = await launch();
const page = await browser.newPage();
const consoleErrors = [];
page.on('console', m => { if (m.type() === 'error') consoleErrors.push(m.text()); });
page.on('pageerror', e => consoleErrors.push(String(e)));

const state = () => page.evaluate(() => ({
  moves: [...tarnwick.game.moves], legal: [...tarnwick.game.legal], over: tarnwick.game.over,
  side: tarnwick.game.board && tarnwick.game.board.side, thinking: tarnwick.ui.thinking, busy: tarnwick.ui.busy,
  squares: tarnwick.game.board && tarnwick.game.board.squares, fen: tarnwick.game.fen,
}));
const waitFor = (f, timeout = 30000, ...args) => page.waitForFunction(f, { timeout, polling: 20 }, ...args);
const yourTurn = () => waitFor(() => tarnwick.ui.ready && !tarnwick.ui.busy && !tarnwick.ui.thinking &&
  tarnwick.game.board && (tarnwick.game.over || tarnwick.game.board.side === { white: 'w', black: 'b' }[document.getElementById('mode').value]));
const idle = () => waitFor(() => tarnwick.ui.ready && !tarnwick.ui.busy && tarnwick.game.board);
async function setUp(variant, mode, level = '600', clock = '0', movetime = '100') {
  await page.select('#mode', mode);
  await page.select('#level', level);
  await page.select('#movetime', movetime);
  await page.select('#clock', clock);
  await page.select('#variant', variant);
  await idle();
}
async function clickMove(move) {
  await page.click(`[data-square="${move.slice(0, 2)}"]`);
  await page.click(`[data-square="${move.slice(2, 4)}"]`);
  const picker = await page.$('#picker:not([hidden])');
  if (picker) await page.click(`#picker button[data-move="${move}"]`);
}
const shot = async name => { if (shots) await page.screenshot({ path: path.join(shots, name + '.png') }); };

// A small fixed random sequence, so a failure repeats.
let seed = 26;
const random = n => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };

await check('the page loads and is playable', async () => {
  await page.goto(url);
  await waitFor(() => window.tarnwick && tarnwick.loadedAt !== null);
  const ms = await page.evaluate(() => tarnwick.loadedAt);
  console.log(`      playable ${Math.round(ms)} ms after the start of the page's load`);
  const s = await state();
  assert(s.legal.length === 20 && s.squares.filter(Boolean).length === 32, 'the starting position of chess is not shown');
});

for (const variant of ['chess', 'spartan', 'seirawan', 'berolina']) {
  await check(`a game of ${variant} to its end against the engine, every move legal`, async () => {
    await setUp(variant, 'white', '1400');
    for (let ply = 0; ply < 600; ply++) {
      await yourTurn();
      const s = await state();
      if (s.over) {
        const last = await refereeCheck(variant, s.fen, s.moves);
        if (['checkmate', 'stalemate'].includes(s.over.why)) assert(last.length === 0, `${s.over.why} with legal moves left`);
        else assert(last.length > 0, `${s.over.why} claimed but no legal move`);
        console.log(`      ${s.moves.length} plies, ${s.over.result} by ${s.over.why}`);
        if (variant === 'spartan') await shot('game-end-spartan');
        return;
      }
      if (variant === 'seirawan' && s.moves.length === 12) await shot('game-seirawan');
      // Captures first, so that the game ends sooner.
      const captures = s.legal.filter(m => s.squares[(Number(m[3]) - 1) * 8 + 'abcdefgh'.indexOf(m[2])]);
      const pool = captures.length && random(2) ? captures : s.legal;
      assert(pool.length > 0, `no legal move listed after ${s.moves.join(' ')}, yet no end of the game`);
      await clickMove(pool[random(pool.length)]);
      await waitFor(n => tarnwick.game.moves.length > n || tarnwick.game.over, 30000, s.moves.length);
    }
    throw new Error('no end after 600 plies');
  });
}

await check('take back and new game while the engine thinks', async () => {
  await setUp('chess', 'white', '0', '0', '3000');
  await clickMove('e2e4');
  await waitFor(() => tarnwick.ui.thinking);
  await page.click('#takeback');
  await idle();
  let s = await state();
  assert(s.moves.length === 0 && !s.thinking, `take back left ${s.moves.join(' ')}`);
  await clickMove('d2d4');
  await waitFor(() => tarnwick.ui.thinking);
  await page.click('#new');
  await idle();
  await new Promise(r => setTimeout(r, 2500));  // the stopped search's move must not arrive
  s = await state();
  assert(s.moves.length === 0 && s.legal.length === 20, `new game shows ${s.moves.join(' ')}`);
  await clickMove('g1f3');
  await waitFor(() => tarnwick.game.moves.length === 2, 20000);
  await yourTurn();
  await page.click('#takeback');  // the engine's reply and the player's move
  await idle();
  s = await state();
  assert(s.moves.length === 0 && s.side === 'w' && !s.thinking, `take back after the reply left ${s.moves.join(' ')}`);
});

await check('playing Black: the engine opens and the board is turned', async () => {
  await setUp('spartan', 'black');
  await yourTurn();
  const s = await state();
  const topLeft = await page.$$eval('#board rect', rs => rs.find(r => r.getAttribute('x') === '0' && r.getAttribute('y') === '0').dataset.square);
  assert(s.moves.length === 1 && s.side === 'b' && topLeft === 'h1', `${s.moves.join(' ')}, ${s.side} to move, ${topLeft} top left`);
  await page.select('#mode', 'white');
  await idle();
});

await check('a Seirawan gating move by clicks', async () => {
  await setUp('seirawan', 'white');
  await page.click('[data-square="g1"]');
  await page.click('[data-square="f3"]');
  await page.waitForSelector('#picker:not([hidden]) button[data-move="g1f3h"]');
  await shot('gating-picker');
  await page.click('#picker button[data-move="g1f3h"]');
  await waitFor(() => tarnwick.game.moves.length >= 1 && !tarnwick.ui.busy);
  const s = await state();
  assert(s.moves[0] === 'g1f3h', `played ${s.moves[0]}`);
  const g1 = (await page.evaluate(() => tarnwick.game.board.squares[6]));
  assert(g1 && g1.name === 'Hawk' && g1.colour === 'w', 'no white Hawk on g1');
});

await check('a Berolina pawn move by clicks', async () => {
  await setUp('berolina', 'white');
  await clickMove('e2d3');
  await waitFor(() => tarnwick.game.moves.length >= 1 && !tarnwick.ui.busy);
  const s = await state();
  const d3 = s.squares[19];
  assert(s.moves[0] === 'e2d3' && d3 && d3.name === 'Pawn', `played ${s.moves[0]}, d3 holds ${JSON.stringify(d3)}`);
});

await check('set up from FEN, refuse a bad one, flip, copy the game', async () => {
  // Black to move and mate in one (Qd8-h4 after f3 and g4), then a FEN no variant reads.
  const fen = 'rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2';
  await setUp('chess', 'analyse');
  await page.$eval('#fen', (e, v) => { e.value = v; }, fen);
  await page.click('#setfen');
  await waitFor(f => tarnwick.game.fen === f && !tarnwick.ui.busy, 10000, fen);
  let s = await state();
  assert(s.side === 'b' && s.legal.includes('d8h4') && s.legal.length === 30, `after the FEN: ${s.side}, ${s.legal.length} moves`);
  await clickMove('d8h4');
  await waitFor(() => tarnwick.game.over);
  s = await state();
  assert(s.over.result === '0-1' && s.over.why === 'checkmate', `the end: ${JSON.stringify(s.over)}`);
  const pgn = await page.$eval('#pgn', e => e.value);
  assert(pgn.includes(`[FEN "${fen}"]`) && /2\.\.\. d8h4 0-1/.test(pgn), `the game as copied:\n${pgn}`);
  const topLeft = () => page.$$eval('#board rect', rs => rs.find(r => r.getAttribute('x') === '0' && r.getAttribute('y') === '0').dataset.square);
  const before = await topLeft();
  await page.click('#flip');
  assert(before === 'a8' && (await topLeft()) === 'h1', `flip: ${before} then ${await topLeft()}`);
  await page.click('#flip');
  await page.$eval('#fen', e => { e.value = 'not a position at all'; });
  await page.click('#setfen');
  await waitFor(() => /Not a position/.test(document.getElementById('status').textContent), 10000);
  await idle();
  s = await state();
  assert(s.fen === fen && s.moves.join() === 'd8h4', `a bad FEN replaced the game: ${s.fen} ${s.moves}`);
  await page.click('#new');
  await idle();
});

await check('a promotion by the picker', async () => {
  const fen = '7k/P7/8/8/8/8/8/K7 w - - 0 1';
  await setUp('chess', 'analyse');
  await page.$eval('#fen', (e, v) => { e.value = v; }, fen);
  await page.click('#setfen');
  await waitFor(f => tarnwick.game.fen === f && !tarnwick.ui.busy, 10000, fen);
  await page.click('[data-square="a7"]');
  await page.click('[data-square="a8"]');
  const offered = await page.$$eval('#picker:not([hidden]) button[data-move]', bs => bs.map(b => b.dataset.move).sort());
  assert(offered.join() === 'a7a8b,a7a8n,a7a8q,a7a8r', `offered ${offered}`);
  await page.click('#picker button[data-move="a7a8n"]');
  await waitFor(() => tarnwick.game.moves.length === 1 && !tarnwick.ui.busy);
  const a8 = await page.evaluate(() => tarnwick.game.board.squares[56]);
  assert(a8 && a8.name === 'Knight' && a8.colour === 'w', `a8 holds ${JSON.stringify(a8)}`);
  await page.click('#new');
  await idle();
});

await check('analysis shows the line, score and depth as it thinks', async () => {
  await setUp('chess', 'analyse');
  await clickMove('e2e4');
  await waitFor(() => /depth (\d+)/.test(document.getElementById('an-depth').textContent) &&
    Number(document.getElementById('an-depth').textContent.split(' ')[1]) >= 8, 20000);
  const pv = await page.$eval('#an-pv', e => e.textContent);
  const score = await page.$eval('#an-score', e => e.textContent);
  assert(/^[a-h][1-8][a-h][1-8]/.test(pv) && /^[+-]?\d|mate/.test(score), `line "${pv}", score "${score}"`);
  await shot('analysis');
  await page.click('#new');
  await idle();
});

await check('no console error', async () => {
  assert(consoleErrors.length === 0, consoleErrors.join('\n'));
});

await browser.close();
server.close();
fs.rmSync(profile, { recursive: true, force: true });
console.log(failures ? `${failures} failed` : 'all passed');
process.exit(failures ? 1 : 0);
