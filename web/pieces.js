// The pieces, drawn for this page in a 45 by 45 box: the six of chess, Seirawan's Hawk
// (bishop and knight) and Elephant (rook and knight), and Sparta's warriors under a crested helmet.
const outline = 'stroke="#222" stroke-width="1.5" stroke-linejoin="round" stroke-linecap="round"';
const base = 'M11 38h23l-2-4H13z';
const shapes = {
  Pawn: '<circle cx="22.5" cy="14" r="5"/><path d="M17 32c0-7 3-10 5.5-12 2.5 2 5.5 5 5.5 12z"/>' + `<path d="${base}"/>`,
  Knight: '<path d="M14 34c1-8 5-11 7-14-3 1-5 3-7 2-2-2 1-6 5-9l2-4 2 3c6 1 10 7 9 22z"/><circle cx="18" cy="15" r="1" fill="#222"/>' + `<path d="${base}"/>`,
  Bishop: '<path d="M22.5 7c-5 4-8 9-7 15 1 4 4 6 7 6s6-2 7-6c1-6-2-11-7-15z"/><path d="M22.5 14v6M19.5 17h6" fill="none"/><path d="M15 33c2-3 13-3 15 0z"/>' + `<path d="${base}"/>`,
  Rook: '<path d="M13 10h4v3h3v-3h5v3h3v-3h4v6l-3 3v12h-13v-12l-3-3z"/>' + `<path d="${base}"/>`,
  Queen: '<path d="M11 32l-3-19 7 10 3-13 4.5 12 4.5-12 3 13 7-10-3 19z"/><circle cx="8" cy="12" r="2"/><circle cx="18" cy="9" r="2"/><circle cx="27" cy="9" r="2"/><circle cx="37" cy="12" r="2"/>' + `<path d="${base}"/>`,
  King: '<path d="M22.5 5v8M19 8h7" fill="none"/><path d="M12 32c-6-8 0-16 10.5-12 10.5-4 16.5 4 10.5 12z"/>' + `<path d="${base}"/>`,
  // The Hawk: a bishop's mitre with a bird's spread wings.
  Hawk: '<path d="M4 14c6 0 11 3 14 8l4.5-12 4.5 12c3-5 8-8 14-8-3 6-8 11-14 13l-4.5 6-4.5-6c-6-2-11-7-14-13z"/><path d="M20 12l2.5-3 2.5 3" fill="none"/>' + `<path d="${base}"/>`,
  // The Elephant: body, head and ear, a trunk and a tusk, on four legs.
  Elephant: '<path d="M17 29h4v6h-4zM23 29h4v6h-4zM29 29h4v6h-4zM34 28h3v7h-3z"/><ellipse cx="27" cy="22" rx="11" ry="9"/>' +
    '<circle cx="15" cy="18" r="7"/><path d="M9 20c-3 5-3 10 0 14" fill="none" stroke-width="3.5"/>' +
    '<path d="M16 12c5-1 8 3 7 9-3 1-6 0-7-3z"/><circle cx="12.5" cy="16" r="1" fill="#888"/><path d="M11 24l-4 2" fill="none" stroke="#bbb" stroke-width="2"/>',
};
const helmet = '<path d="M13 34v-14c0-7 4-11 9.5-11s9.5 4 9.5 11v14h-6v-7h-7v7z"/><path d="M22.5 9c-2-4 2-6 8-5-2 2-5 3-8 5z"/>';
const spartans = { Hoplite: 'H', Lieutenant: 'L', Captain: 'C', General: 'G', Warlord: 'W' };

export function pieceSvg(name, colour) {
  const fill = colour === 'w' ? '#fafafa' : '#333';
  const ink = colour === 'w' ? '#222' : '#eee';
  let body = shapes[name];
  if (!body && spartans[name])
    body = helmet + `<text x="22.5" y="26" font-size="9" font-family="sans-serif" font-weight="bold" text-anchor="middle" fill="${ink}" stroke="none">${spartans[name]}</text>`;
  if (!body)
    body = `<circle cx="22.5" cy="22.5" r="14"/><text x="22.5" y="27" font-size="12" text-anchor="middle" fill="${ink}" stroke="none">${name.slice(0, 2)}</text>`;
  return `<g fill="${fill}" ${outline}>${body}</g>`;
}

// The letter of a piece in move texts and hands, and back.
export const pieceNames = { p: 'Pawn', n: 'Knight', b: 'Bishop', r: 'Rook', q: 'Queen', k: 'King', h: 'Hawk', e: 'Elephant' };
