// The page around the show: fetches the data into the program's file system
// before it starts, draws the setup dialog and message boxes the program asks
// for, queues keys and clicks for it to take, and shows the canvas.
//
// URL parameters:
//   fps=N      fixed step: the show clock moves 1000/N ms per frame instead of
//              with real time (as the capturer's --fps), for exact frames
//   mode=WxH   an extra display mode, listed first
//   grab=T,... on a fixed step, keep the canvas of the show's frames at these
//              show times (ms) as PNG data URLs in showPage.grabs
//
// showPage (also window.showPage) is what the program and the tests see.

var Module = (function () {
  'use strict';
  var params = new URLSearchParams(location.search);
  var canvas = document.getElementById('canvas');
  var statusLine = document.getElementById('status');
  var dataFiles = ['megadata.rar', 'musik.mp3'];

  function say(line) { statusLine.textContent = line; }

  function whole(name, low, high) {
    var value = parseInt(params.get(name) || '', 10);
    return value >= low && value <= high ? value : 0;
  }

  // Keys for the show, queued until the program takes them (kind << 16 | key):
  // 1 key down, 2 key up, 3 close. Key codes are the system's virtual keys
  // for letters, digits, Escape and Return.
  var events = [];
  var eventWaiters = [];

  var box = null;      // the open message box: {resolve, element}
  var dialog = null;   // the open setup dialog: {element, controls, actions, waiter}
  var showRunning = false;

  function keyCode(event) { return (event.keyCode | 0) & 0xffff; }

  window.addEventListener('keydown', function (event) {
    if (box) {
      if (event.key === 'Enter' || event.key === 'Escape') {
        event.preventDefault();
        closeBox();
      }
      return;
    }
    if (dialog) {
      if (event.key === 'Enter') { event.preventDefault(); dialogAction(3, 0, 0); }
      else if (event.key === 'Escape') { event.preventDefault(); dialogAction(4, 0, 0); }
      return;
    }
    if (showRunning) {
      event.preventDefault();
      events.push(1 << 16 | keyCode(event));
    }
  });
  window.addEventListener('keyup', function (event) {
    if (showRunning && !box && !dialog) {
      event.preventDefault();
      events.push(2 << 16 | keyCode(event));
    }
  });

  function element(tag, className, parent) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (parent) parent.appendChild(e);
    return e;
  }

  // A window frame: a caption bar and a client area of width x height pixels.
  function frame(caption, width, height, parent) {
    var f = element('div', 'frame', parent);
    element('div', 'caption', f).textContent = caption;
    var client = element('div', 'client', f);
    if (width) { client.style.width = width + 'px'; client.style.height = height + 'px'; }
    return { frame: f, client: client };
  }

  // --- Message boxes ---------------------------------------------------------

  function closeBox() {
    var open = box;
    box = null;
    open.element.remove();
    open.resolve();
  }

  var page = {
    boxes: [],          // every box shown: {caption, text}
    grabs: {},          // show time -> PNG data URL (grab=)
    frames: [],         // [show clock ms, performance.now()] of each presented frame
    loading: [],        // on a fixed step: the mean brightness (0-255) of each loading-screen present
    okAt: null,         // performance.now() when the setup dialog closed with OK
    firstShowFrameAt: null,
    ended: false,

    fixedStepFps: function () { return whole('fps', 1, 1000); },

    extraMode: function () {
      var m = /^(\d{2,4})x(\d{2,4})$/.exec(params.get('mode') || '');
      return m ? [parseInt(m[1], 10), parseInt(m[2], 10)] : null;
    },

    messageBox: function (caption, text) {
      page.boxes.push({ caption: caption, text: text });
      return new Promise(function (resolve) {
        var modal = element('div', 'modal box', document.body);
        var f = frame(caption, 0, 0, modal);
        element('div', 'text', f.client).textContent = text;
        var ok = element('button', '', element('div', 'buttons', f.client));
        ok.textContent = 'OK';
        ok.addEventListener('click', function () { if (box) closeBox(); });
        box = { resolve: resolve, element: modal };
        ok.focus();
      });
    },

    // --- The setup dialog ------------------------------------------------------

    dialogOpen: function (layout) {
      var modal = element('div', 'modal dialog', document.body);
      var f = frame(layout.caption, layout.width, layout.height, modal);
      f.frame.id = 'setup';
      var controls = layout.controls.map(function (c, index) {
        var e;
        if (c.kind === 'button' || c.kind === 'default') {
          e = element('button', 'control ' + c.kind, f.client);
          e.type = 'button';
          e.addEventListener('click', function () { dialogAction(1, index, 0); });
        } else if (c.kind === 'check') {
          e = element('label', 'control check', f.client);
          var input = element('input', '', e);
          input.type = 'checkbox';
          element('span', '', e);
          // The box ticks itself as the dialog model does; the next update shows the model's state.
          input.addEventListener('click', function () { dialogAction(1, index, 0); });
        } else if (c.kind === 'list') {
          e = element('div', 'control list', f.client);
        } else if (c.kind === 'group') {
          e = element('div', 'control group', f.client);
          element('span', '', e);
        } else {
          e = element('div', 'control static', f.client);
        }
        e.dataset.id = c.id;
        e.dataset.kind = c.kind;
        e.style.left = c.x + 'px';
        e.style.top = c.y + 'px';
        e.style.width = c.width + 'px';
        e.style.height = c.height + 'px';
        return { layout: c, element: e, index: index };
      });
      dialog = { element: modal, controls: controls, actions: [], waiter: null };
      say('');
    },

    dialogUpdate: function (state) {
      dialog.controls.forEach(function (c, index) {
        var s = state[index];
        var e = c.element;
        e.classList.toggle('disabled', !s.enabled);
        switch (c.layout.kind) {
        case 'button':
        case 'default':
          e.textContent = s.text;
          e.disabled = !s.enabled;
          break;
        case 'check':
          e.querySelector('input').checked = !!s.checked;
          e.querySelector('input').disabled = !s.enabled;
          e.querySelector('span').textContent = s.text;
          break;
        case 'group':
          e.querySelector('span').textContent = s.text;
          break;
        case 'list':
          e.textContent = '';
          s.items.forEach(function (text, item) {
            var row = element('div', item === s.selection ? 'selected' : '', e);
            row.textContent = text;
            row.addEventListener('mousedown', function () {
              if (s.enabled) dialogAction(2, index, item);
            });
          });
          break;
        default:
          e.textContent = s.text;
        }
      });
    },

    dialogNextAction: function () {
      return new Promise(function (resolve) {
        if (dialog.actions.length) resolve(dialog.actions.shift());
        else dialog.waiter = resolve;
      });
    },

    dialogClose: function () {
      dialog.element.remove();
      dialog = null;
    },

    // --- The canvas --------------------------------------------------------------

    showCanvas: function (width, height, title, fullscreen) {
      canvas.width = width;
      canvas.height = height;
      canvas.style.display = 'block';
      document.title = title;
      showRunning = true;
      say('');
      if (fullscreen && canvas.requestFullscreen) {
        // Browsers allow it shortly after a click (the dialog's OK); else the canvas stays in the page.
        canvas.requestFullscreen().catch(function () {});
      }
    },

    leaveFullscreen: function () {
      if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
    },

    hideCanvas: function () {
      showRunning = false;
    },

    programEnded: function () {
      if (page.ended) return;
      page.ended = true;
      showRunning = false;
      say('The show has ended.');
    },

    noWebGL: function () {
      say('no WebGL: this browser cannot draw the show');
    },

    nextEvent: function () {
      return events.length ? events.shift() : -1;
    },

    framePresented: function (clockMs, showFrame) {
      var now = performance.now();
      if (!showFrame) {
        // On a fixed step, the presents before the show's first frame: the loading screen.
        page.loading.push(brightness());
        return;
      }
      if (page.firstShowFrameAt === null) page.firstShowFrameAt = now;
      page.frames.push([clockMs, now]);
      if (grabTimes.has(clockMs)) page.grabs[clockMs] = canvas.toDataURL('image/png');
    },
  };

  // The canvas's mean brightness, read through a small 2D copy.
  function brightness() {
    var copy = document.createElement('canvas');
    copy.width = 64;
    copy.height = 48;
    var g = copy.getContext('2d');
    g.drawImage(canvas, 0, 0, copy.width, copy.height);
    var data = g.getImageData(0, 0, copy.width, copy.height).data, sum = 0;
    for (var i = 0; i < data.length; i += 4) sum += data[i] + data[i + 1] + data[i + 2];
    return sum / (data.length / 4 * 3);
  }

  var grabTimes = new Set((params.get('grab') || '').split(',').filter(Boolean).map(Number));

  function dialogAction(kind, index, item) {
    if (!dialog) return;
    if (kind === 3 || (kind === 1 && dialog.controls[index].layout.id === 1)) page.okAt = performance.now();
    var action = kind << 24 | index << 12 | item;
    if (dialog.waiter) {
      var waiter = dialog.waiter;
      dialog.waiter = null;
      waiter(action);
    } else {
      dialog.actions.push(action);
    }
  }

  // Each data file into the program's file system before main runs; one that
  // cannot be fetched is simply absent, and the show says what it misses.
  function fetchData() {
    addRunDependency('show-data');
    Promise.all(dataFiles.map(function (name) {
      return fetch(name).then(function (response) {
        return response.ok ? response.arrayBuffer() : null;
      }).catch(function () { return null; }).then(function (bytes) {
        if (bytes) FS.writeFile('/' + name, new Uint8Array(bytes));
        else console.warn(name + ' could not be fetched');
      });
    })).then(function () { removeRunDependency('show-data'); });
  }

  window.showPage = page;
  return {
    canvas: canvas,
    showPage: page,
    preRun: [fetchData],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },

    onAbort: function (what) {
      page.ended = true;
      say('The show stopped: ' + what);
    },
  };
})();
