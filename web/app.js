// The page: a board, the game's moves and clocks, and three engines in workers. Every rule of
// the game comes from the engine: "rules" lists the legal moves ("go perft 1"), "lister" shows
// the board after the moves (its text console's "board"), "player" searches.
import { Engine, parseBoard } from './engine.js';
import { pieceSvg, pieceNames } from './pieces.js';

const $ = id => document.getElementById(id);
const FILES = 'abcdefgh';
const sqName = s => FILES[s % 8] + (Math.floor(s / 8) + 1);
const XBOARD_VARIANT = { chess: 'normal', spartan: 'spartan', seirawan: 'seirawan', berolina: 'berolina' };
const SPARTAN_BLACK = { l: 'Lieutenant', c: 'Captain', g: 'General', w: 'Warlord', k: 'King' };

const rules = new Engine('rules'), lister = new Engine('lister'), player = new Engine('player');

const game = {
  variant: 'chess', fen: null, moves: [], board: null, legal: [], over: null,
  keys: [], quiet: [0], times: { w: 0, b: 0 }, increment: 0,
};
const ui = { ready: false, flipped: false, selected: null, busy: 0, thinking: false, searchId: 0, refreshId: 0 };
let lastTick = performance.now();

// ---------------------------------------------------------------------------
// The engines

function positionCommand() {
  const start = game.fen ? 'fen ' + game.fen : 'startpos';
  return `position ${start}${game.moves.length ? ' moves ' + game.moves.join(' ') : ''}`;
}

const variantOption = () => `setoption name UCI_Variant value ${game.variant}`;

// Asks the engines about the position after the moves: the legal moves and the board. Null
// when a later call has overtaken this one, false when the engine refused the position.
async function refresh() {
  const id = ++ui.refreshId;
  const [perft, listing] = await Promise.all([
    // An unreadable FEN gets "bestmove 0000" in place of the count.
    rules.ask([variantOption(), positionCommand(), 'go perft 1'], l => l.startsWith('Nodes searched') || l.startsWith('bestmove')),
    lister.ask(['new', `variant ${XBOARD_VARIANT[game.variant]}`, 'force', ...(game.fen ? ['setboard ' + game.fen] : []),
      ...game.moves, 'board', `ping ${id}`], l => l.endsWith(`pong ${id}`)),
  ]);
  if (id !== ui.refreshId) return null;
  if (!perft[perft.length - 1].startsWith('Nodes') || listing.some(l => /Illegal|Error/i.test(l))) return false;
  game.legal = perft.map(l => l.match(/^(\S+): \d+$/)).filter(Boolean).map(m => m[1]);
  game.board = parseBoard(listing);
  // The listing keeps Black's pawns apart under the name of Sparta's Hoplite; outside Spartan
  // chess they are pawns.
  if (game.variant !== 'spartan')
    for (const p of game.board.squares) if (p && p.name === 'Hoplite') p.name = 'Pawn';
  return true;
}

// The strength level (the engine's own Elo limit), then the search on the clock or for the
// time a move chosen without one.
function strengthOptions() {
  const elo = Number($('level').value);
  return [`setoption name UCI_LimitStrength value ${elo ? 'true' : 'false'}`,
    ...(elo ? [`setoption name UCI_Elo value ${elo}`] : [])];
}

function goCommand() {
  if (!clockOn()) return `go movetime ${$('movetime').value}`;
  const t = side => Math.max(1, Math.round(game.times[side]));
  return `go wtime ${t('w')} btime ${t('b')} winc ${game.increment} binc ${game.increment}`;
}

// Ends the search under way, if any: its best move is then ignored.
function stopSearch() {
  ui.searchId++;
  if (ui.thinking) player.send('stop');
  ui.thinking = false;
}

async function engineMove() {
  const id = ++ui.searchId;
  ui.thinking = true;
  showStatus();
  const lines = await player.ask([variantOption(), ...strengthOptions(), positionCommand(), goCommand()], l => l.startsWith('bestmove'), showInfo);
  if (id !== ui.searchId) return;
  ui.thinking = false;
  const best = lines[lines.length - 1].split(' ')[1];
  if (!game.legal.includes(best)) { showStatus(`The engine sent ${best}, not a legal move`); return; }
  await playMove(best);
}

async function analyse() {
  const id = ++ui.searchId;
  ui.thinking = true;
  showStatus();
  await player.ask([variantOption(), 'setoption name UCI_LimitStrength value false', positionCommand(), 'go infinite'], l => l.startsWith('bestmove'), showInfo);
  if (id === ui.searchId) ui.thinking = false;
}

function showInfo(line) {
  if (!line.startsWith('info') || !line.includes(' pv ')) return;
  const m = line.match(/ depth (\d+).* score (cp|mate) (-?\d+).* pv (.*)$/);
  if (!m) return;
  const sign = game.board && game.board.side === 'b' ? -1 : 1;  // shown from White's side
  const v = sign * Number(m[3]);
  $('an-depth').textContent = `depth ${m[1]}`;
  $('an-score').textContent = m[2] === 'cp' ? (v >= 0 ? '+' : '') + (v / 100).toFixed(2) : `mate ${v}`;
  $('an-pv').textContent = m[4];
}

// ---------------------------------------------------------------------------
// The game

const humanSide = () => ({ white: 'w', black: 'b' })[$('mode').value];
const analysing = () => $('mode').value === 'analyse';
const clockOn = () => !analysing() && $('clock').value !== '0';

function positionKey() {
  const b = game.board;
  return b.squares.map(p => (p ? p.colour + p.name : '-')).join(',') + b.side + b.hand + game.legal.join(',');
}

// The end of the game the position shows, or null.
function gameEnd() {
  const b = game.board;
  if (game.legal.length === 0)
    return b.inCheck ? { result: b.side === 'w' ? '0-1' : '1-0', why: 'checkmate' } : { result: '1/2-1/2', why: 'stalemate' };
  const key = game.keys[game.keys.length - 1];
  if (game.keys.filter(k => k === key).length >= 3) return { result: '1/2-1/2', why: 'threefold repetition' };
  if (game.quiet[game.quiet.length - 1] >= 100) return { result: '1/2-1/2', why: 'fifty moves' };
  if (b.squares.every(p => !p || p.name === 'King') && !b.hand) return { result: '1/2-1/2', why: 'kings alone' };
  return null;
}

// After the position changed: the engines' view of it, the end, the engine's turn.
async function settle() {
  ui.busy++;
  const ok = await refresh();
  ui.busy--;
  if (!ok) return ok;
  game.keys.length = game.moves.length;
  game.keys.push(positionKey());
  game.over = gameEnd();
  draw();
  if (game.over) { stopSearch(); showStatus(); return true; }
  if (analysing()) analyse();
  else if (game.board.side !== humanSide()) engineMove();
  showStatus();
  return true;
}

async function playMove(move) {
  const before = game.board;
  const mover = before.side;
  const from = before.squares[squareIndex(move.slice(0, 2))];
  const count = b => b.squares.filter(Boolean).length;
  game.moves.push(move);
  if (clockOn()) game.times[mover] += game.increment;
  const ok = await settle();
  if (!ok) return;
  const pawnMove = from && (from.name === 'Pawn' || from.name === 'Hoplite');
  game.quiet.length = game.moves.length;
  game.quiet.push(pawnMove || count(game.board) < count(before) ? 0 : game.quiet[game.moves.length - 1] + 1);
  game.over = gameEnd() || game.over;
  showStatus();
  renderMoves();
}

function squareIndex(name) { return FILES.indexOf(name[0]) + 8 * (Number(name[1]) - 1); }

async function newGame(fen) {
  stopSearch();
  const previous = { fen: game.fen, moves: game.moves, keys: game.keys, quiet: game.quiet, times: game.times };
  game.variant = $('variant').value;
  game.fen = fen || null;
  game.moves = [];
  game.keys = [];
  game.over = null;
  const [minutes, inc] = $('clock').value.split('+').map(Number);
  game.times = { w: (minutes || 0) * 60000, b: (minutes || 0) * 60000 };
  game.increment = (inc || 0) * 1000;
  const halfmove = fen ? Number(fen.trim().split(/\s+/)[4]) || 0 : 0;
  game.quiet = [halfmove];
  ui.selected = null;
  ui.flipped = humanSide() === 'b';
  player.ask(['ucinewgame', 'isready'], l => l === 'readyok');  // after the stopped search's reply
  $('an-depth').textContent = $('an-score').textContent = $('an-pv').textContent = '';
  if ((await settle()) === false) {
    Object.assign(game, previous);
    await settle();
    showStatus(`Not a position of ${game.variant}: ${fen}`);
  }
  renderMoves();
}

// The side to move after the first plies of the game.
function sideToMove(plies) {
  const blackFirst = game.fen && game.fen.trim().split(/\s+/)[1] === 'b';
  return (plies + (blackFirst ? 1 : 0)) % 2 === 0 ? 'w' : 'b';
}

async function takeBack() {
  if (ui.busy || game.moves.length === 0) return;
  stopSearch();
  game.moves.pop();
  // Against the engine, back to a position with the player to move.
  if (!analysing() && game.moves.length > 0 && sideToMove(game.moves.length) !== humanSide())
    game.moves.pop();
  game.quiet.length = game.moves.length + 1;
  game.over = null;
  await settle();
  renderMoves();
}

// ---------------------------------------------------------------------------
// The board and the panel

function humanMayMove() {
  return ui.ready && !ui.busy && !game.over && game.board && (analysing() || game.board.side === humanSide());
}

function onSquare(sq) {
  if (!humanMayMove()) return;
  const name = sqName(sq);
  if (ui.selected !== null) {
    const from = sqName(ui.selected);
    const choices = game.legal.filter(m => m.slice(0, 2) === from && m.slice(2, 4) === name);
    ui.selected = null;
    if (choices.length === 1) return userMove(choices[0]);
    if (choices.length > 1) return showPicker(choices);
  }
  ui.selected = game.legal.some(m => m.startsWith(name)) ? sq : null;
  draw();
}

function userMove(move) {
  if (analysing()) stopSearch();
  draw();
  playMove(move);
}

// The piece a move's last letter names: a promotion or a piece gated from the hand.
function suffixPiece(letter, colour) {
  if (game.variant === 'spartan' && colour === 'b') return SPARTAN_BLACK[letter];
  return pieceNames[letter];
}

function showPicker(choices) {
  const picker = $('picker');
  const colour = game.board.side;
  picker.innerHTML = '';
  for (const move of choices) {
    const letter = move.slice(4);
    const b = document.createElement('button');
    b.dataset.move = move;
    b.title = move;
    b.innerHTML = letter ? `<svg viewBox="0 0 45 45">${pieceSvg(suffixPiece(letter, colour) || letter, colour)}</svg>` : 'no piece';
    b.onclick = () => { picker.hidden = true; userMove(move); };
    picker.append(b);
  }
  const cancel = document.createElement('button');
  cancel.textContent = 'cancel';
  cancel.onclick = () => { picker.hidden = true; draw(); };
  picker.append(cancel);
  picker.hidden = false;
}

function draw() {
  const b = game.board;
  if (!b) return;
  const last = game.moves[game.moves.length - 1] || '';
  const selected = ui.selected !== null ? sqName(ui.selected) : null;
  const targets = selected ? game.legal.filter(m => m.startsWith(selected)).map(m => m.slice(2, 4)) : [];
  let out = '';
  for (let sq = 0; sq < 64; sq++) {
    const f = sq % 8, r = Math.floor(sq / 8), name = sqName(sq);
    const x = (ui.flipped ? 7 - f : f) * 45, y = (ui.flipped ? r : 7 - r) * 45;
    let fill = (f + r) % 2 ? '#eed9b0' : '#b58863';
    if (name === last.slice(0, 2) || name === last.slice(2, 4)) fill = (f + r) % 2 ? '#d8d87a' : '#aaa23a';
    if (name === selected) fill = '#7fb8c9';
    out += `<rect data-square="${name}" x="${x}" y="${y}" width="45" height="45" fill="${fill}"/>`;
    const p = b.squares[sq];
    if (p) out += `<g transform="translate(${x} ${y})" pointer-events="none">${pieceSvg(p.name, p.colour)}</g>`;
    if (targets.includes(name)) out += `<circle cx="${x + 22.5}" cy="${y + 22.5}" r="6" fill="#3a76" pointer-events="none"/>`;
  }
  $('board').innerHTML = out;
  const hand = [...b.hand].map(c => pieceSvg(pieceNames[c.toLowerCase()] || c, c === c.toUpperCase() ? 'w' : 'b'));
  $('hand').innerHTML = hand.length ? 'In hand: ' + hand.map(s => `<svg viewBox="0 0 45 45">${s}</svg>`).join('') : '';
  drawClocks();
}

function drawClocks() {
  const show = ms => { const s = Math.max(0, Math.ceil(ms / 1000)); return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`; };
  const [top, bottom] = ui.flipped ? ['w', 'b'] : ['b', 'w'];
  for (const [id, side] of [['clock-top', top], ['clock-bottom', bottom]]) {
    const el = $(id);
    el.textContent = clockOn() ? `${side === 'w' ? 'White' : 'Black'} ${show(game.times[side])}` : '';
    el.hidden = !clockOn();
    el.classList.toggle('running', clockOn() && !game.over && game.board && game.board.side === side);
  }
}

function tick() {
  const now = performance.now();
  if (clockOn() && ui.ready && !game.over && game.board && game.moves.length > 0) {
    const side = game.board.side;
    game.times[side] -= now - lastTick;
    if (game.times[side] <= 0) {
      stopSearch();
      game.over = { result: side === 'w' ? '0-1' : '1-0', why: 'time' };
      showStatus();
      renderMoves();
    }
  }
  lastTick = now;
  drawClocks();
}

function showStatus(text) {
  let s = text;
  if (!s) {
    if (!ui.ready) s = 'Loading the engine…';
    else if (game.over) s = `${game.over.result} (${game.over.why})`;
    else if (analysing()) s = ui.thinking ? 'Analysing…' : 'Analysis';
    else if (ui.thinking) s = 'Tarnwick is thinking…';
    else s = `Your move${game.board && game.board.inCheck ? ' (check)' : ''}`;
  }
  $('status').textContent = s;
}

function pgn() {
  const tags = { Event: 'Casual game', Site: 'Tarnwick in the browser', Variant: game.variant,
    White: humanSide() === 'b' ? 'Tarnwick' : 'Player', Black: humanSide() === 'b' ? 'Player' : 'Tarnwick',
    Result: game.over ? game.over.result : '*' };
  if (game.fen) { tags.SetUp = '1'; tags.FEN = game.fen; }
  let text = Object.entries(tags).map(([k, v]) => `[${k} "${v}"]`).join('\n') + '\n\n';
  // Numbered from the FEN's move number, a first move of Black's as "N...".
  const fields = game.fen ? game.fen.trim().split(/\s+/) : [];
  const blackFirst = fields[1] === 'b';
  const first = Number(fields[5]) > 0 ? Number(fields[5]) : 1;
  game.moves.forEach((m, i) => {
    const ply = i + (blackFirst ? 1 : 0);
    if (ply % 2 === 0) text += `${first + ply / 2}. `;
    else if (i === 0) text += `${first}... `;
    text += m + ' ';
  });
  return text + tags.Result + '\n';
}

function renderMoves() {
  const blackFirst = game.fen && game.fen.split(/\s+/)[1] === 'b';
  const plies = blackFirst ? ['…', ...game.moves] : game.moves;
  const rows = [];
  for (let i = 0; i < plies.length; i += 2) rows.push(`<li>${plies[i]} ${plies[i + 1] || ''}</li>`);
  $('moves').innerHTML = rows.join('');
  $('pgn').value = pgn();
}

// ---------------------------------------------------------------------------

$('board').addEventListener('click', e => {
  const sq = e.target.dataset && e.target.dataset.square;
  if (sq) onSquare(squareIndex(sq));
});
$('new').onclick = () => newGame();
$('variant').onchange = () => newGame();
$('clock').onchange = () => newGame(game.fen);
$('mode').onchange = () => { stopSearch(); ui.flipped = humanSide() === 'b'; settle(); };
$('takeback').onclick = takeBack;
$('flip').onclick = () => { ui.flipped = !ui.flipped; draw(); };
$('setfen').onclick = () => newGame($('fen').value.trim());
$('copy').onclick = async () => {
  $('pgn').value = pgn();
  try { await navigator.clipboard.writeText($('pgn').value); showStatus('Game copied'); }
  catch { $('pgn').select(); document.execCommand('copy'); }
};

async function start() {
  await Promise.all([
    rules.ask(['uci'], l => l === 'uciok'),
    player.ask(['uci'], l => l === 'uciok'),
    lister.ask(['ping 0'], l => l.endsWith('pong 0')),
  ]);
  ui.ready = true;
  setInterval(tick, 200);
  await newGame();
}

// For the page's own tests: the state of the game and the moment it became playable.
window.tarnwick = { game, ui, pgn, loadedAt: null };
start().then(() => { window.tarnwick.loadedAt = performance.now(); });
