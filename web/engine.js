// A Tarnwick engine in a worker, spoken to line by line. ask() sends lines and resolves with
// the lines that follow until one passes the test; requests run one after another.
export class Engine {
  constructor(name) {
    this.name = name;
    this.worker = new Worker('worker.js');
    this.listeners = new Set();
    this.queue = Promise.resolve();
    this.worker.onmessage = e => { for (const f of [...this.listeners]) f(e.data); };
  }
  send(line) { this.worker.postMessage(line); }
  listen(f) { this.listeners.add(f); return () => this.listeners.delete(f); }
  // Lines up to and including the first for which done(line) is true.
  collect(lines, done, onLine) {
    return new Promise(resolve => {
      const got = [];
      const stop = this.listen(line => {
        got.push(line);
        if (onLine) onLine(line);
        if (done(line)) { stop(); resolve(got); }
      });
      for (const l of lines) this.send(l);
    });
  }
  ask(lines, done, onLine) {
    const p = this.queue.then(() => this.collect(lines, done, onLine));
    this.queue = p.catch(() => {});
    return p;
  }
}

// The board of the position after the moves, read from the engine's "board" listing (its text
// console): each square's piece name and colour, the pieces in hand, the side to move and check.
const PROMPT = /#\[[^\]]*\](?: \d+[wb]\+?)?>/g;

export function parseBoard(raw) {
  let lastPrompt = '';
  const lines = raw.map(l => {
    const found = l.match(PROMPT);
    if (found) lastPrompt = found[found.length - 1];
    return l.replace(PROMPT, '');
  });
  const squares = Array(64).fill(null);
  let side = 'w', inCheck = false, hand = '';
  const i0 = lines.findIndex(l => /to move$/.test(l));
  if (i0 < 0) throw new Error('no board listing');
  side = lines[i0].startsWith('White') ? 'w' : 'b';
  const colourRows = lines.slice(i0 + 2, i0 + 10).map(l => l.split('\t'));
  let i = i0 + 10;
  while (i < lines.length) {
    const l = lines[i];
    if (/^\[.*\]$/.test(l)) { hand = l.slice(1, -1); i++; continue; }
    if (l.trim() === '' || l.startsWith('#')) { i++; continue; }
    if (/^[.1]/.test(l)) { i++; continue; }
    // A header of piece names, ten characters each, and the eight rows of their masks.
    const names = [];
    for (let c = 0; c < l.length; c += 10) names.push(l.slice(c, c + 10).trim());
    for (let r = 0; r < 8; r++) {
      const row = lines[i + 1 + r] || '';
      names.forEach((name, k) => {
        const mask = row.slice(k * 10, k * 10 + 8);
        for (let f = 0; f < 8; f++) if (mask[f] === '1') {
          const sq = (7 - r) * 8 + f;
          const white = colourRows[r][0][f] === '1';
          squares[sq] = { name, colour: white ? 'w' : 'b' };
        }
      });
    }
    i += 9;
  }
  inCheck = lastPrompt.endsWith('+>');
  return { squares, side, inCheck, hand };
}
