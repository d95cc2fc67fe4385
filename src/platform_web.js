// The JavaScript side of the web platform layer (platform_web.cpp): the queue of input lines.
// The worker feeds it with Module.sendLine(text) and ends it with Module.endInput(); under
// Node.js, without a sender, it reads the process's standard input.
mergeInto(LibraryManager.library, {
  $WebInput__postset: 'WebInput.init();',
  $WebInput: {
    lines: [],
    ended: false,
    waiter: null,
    timer: null,
    fed: false,
    readingNode: false,
    init: function() {
      Module['sendLine'] = function(text) {
        WebInput.fed = true;
        String(text).split('\n').forEach(function(l) { WebInput.lines.push(l + '\n'); });
        WebInput.wake();
      };
      Module['endInput'] = function() {
        WebInput.fed = true;
        WebInput.ended = true;
        WebInput.wake();
      };
    },
    // Under Node.js the process's standard input feeds the queue, once the engine reads.
    startNode: function() {
      if (!ENVIRONMENT_IS_NODE || WebInput.fed || WebInput.readingNode) return;
      WebInput.readingNode = true;
      var partial = '';
      process.stdin.setEncoding('latin1');
      process.stdin.on('data', function(chunk) {
        var parts = (partial + chunk).split('\n');
        partial = parts.pop();
        parts.forEach(function(l) { WebInput.lines.push(l + '\n'); });
        WebInput.wake();
      });
      process.stdin.on('end', function() {
        if (partial) WebInput.lines.push(partial);
        partial = '';
        WebInput.ended = true;
        WebInput.wake();
      });
    },
    ready: function() {
      WebInput.startNode();
      return WebInput.lines.length > 0 || WebInput.ended;
    },
    wake: function() {
      var w = WebInput.waiter;
      if (!w) return;
      WebInput.waiter = null;
      if (WebInput.timer !== null) clearTimeout(WebInput.timer);
      WebInput.timer = null;
      w();
    },
    // A turn of the event loop without the 4 ms that nested timers cost.
    soon: function(f) {
      if (ENVIRONMENT_IS_NODE) { setImmediate(f); return; }
      var channel = new MessageChannel();
      channel.port1.onmessage = function() { channel.port1.close(); f(); };
      channel.port2.postMessage(0);
    },
  },

  web_input_ready__deps: ['$WebInput'],
  web_input_ready: function() { return WebInput.ready() ? 1 : 0; },

  web_input_take__deps: ['$WebInput'],
  web_input_take: function(buf, size) {
    if (WebInput.lines.length === 0) return -1;
    var line = WebInput.lines[0];
    var n = Math.min(line.length, size - 1);
    for (var i = 0; i < n; i++) HEAPU8[buf + i] = line.charCodeAt(i) & 255;
    HEAPU8[buf + n] = 0;
    if (n < line.length) WebInput.lines[0] = line.substring(n);
    else WebInput.lines.shift();
    return n;
  },

  web_input_await__deps: ['$WebInput'],
  web_input_await: function(ms) {
    WebInput.startNode();
    Asyncify.handleSleep(function(wakeUp) {
      WebInput.waiter = wakeUp;
      if (ms === 0) WebInput.soon(WebInput.wake);
      else if (ms > 0) WebInput.timer = setTimeout(WebInput.wake, ms);
    });
  },
});
