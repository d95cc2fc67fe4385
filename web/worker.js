// One engine in a Web Worker: lines in by messages, lines out by messages. The engine's own
// input queue (its web platform layer) takes the lines, also while it searches.
var Module = {
  print: function(line) { postMessage(line); },
  printErr: function(line) { postMessage('info string (stderr) ' + line); },
  locateFile: function(file) { return 'engine/' + file; },
};
importScripts('engine/tarnwick.js');
onmessage = function(e) { Module.sendLine(e.data); };
