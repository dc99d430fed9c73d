// The page's half of the browser backend (src/platform/web): it queues the canvas's mouse,
// touch and keyboard events for the program, wakes the program when one arrives while it waits,
// draws what it presents, beeps, and keeps the game's files in the browser's storage.
'use strict';

(function () {
  const canvas = document.getElementById('screen');
  const stage = document.getElementById('stage');
  const context = canvas.getContext('2d', { alpha: false });
  const params = new URLSearchParams(location.search);
  // The directory of the game's files: IndexedDB behind it, read before the program starts.
  const home = '/quorvinta';

  // Event kinds, as web_backend.cc reads them: four numbers each.
  const kMoved = 1, kButton = 2, kLeft = 3, kControl = 4, kCharacter = 5;
  const events = [];
  let wake = null;
  let timer = 0;
  // The program sleeps with nothing to do but wait for input (a pause is not such a sleep).
  let idle = false;

  function wakeUp() {
    if (!wake) return;
    const w = wake;
    wake = null;
    idle = false;
    clearTimeout(timer);
    w();
  }

  function push(kind, a, b, c) {
    events.push(kind, a, b, c);
    wakeUp();
  }

  // A zero-delay turn of the event loop: a message comes back at once, where a nested
  // setTimeout(0) would be held back by several milliseconds.
  const channel = new MessageChannel();
  channel.port1.onmessage = wakeUp;

  function sleep(ms, resume, waitsForInput) {
    wake = resume;
    idle = waitsForInput !== 0 && events.length === 0;
    if (events.length > 0) {
      channel.port2.postMessage(0);
    } else if (ms <= 0) {
      channel.port2.postMessage(0);
    } else {
      timer = setTimeout(wakeUp, ms);
    }
  }

  // ---- the picture ----

  let firstPicture = null;

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room_w = stage.clientWidth, room_h = stage.clientHeight;
    // Every picture is shown at 4:3, as the monitors of the time showed 640x350 as tall as
    // 640x480; by a whole number of device pixels per screen pixel across where that fills
    // three quarters of the room. Where it cannot (a phone's 390 px at three device pixels a
    // pixel would show 213), the picture fills the room, scaled by the nearest neighbour.
    const room = Math.floor(Math.min(room_w, room_h * 4 / 3) * ratio) / ratio;
    const whole = 640 * Math.floor(room * ratio / 640) / ratio;
    const w = whole >= room * 3 / 4 ? whole : room;
    canvas.style.width = w + 'px';
    canvas.style.height = (w * 3 / 4) + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  // The stage also changes without the window: the files panel opening below it, the page's
  // text wrapping anew.
  if (window.ResizeObserver) new ResizeObserver(layout).observe(stage);

  function present(bytes, x, y, w, h, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    const rgba = new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, w * h * 4);
    context.putImageData(new ImageData(rgba, w, h), x, y);
    if (firstPicture === null) {
      firstPicture = performance.now();
      console.log('quorvinta: first picture after ' + Math.round(firstPicture) + ' ms');
    }
  }

  // ---- the mouse and touch ----

  let held = 0;  // the buttons down, as PointerEvent.buttons: 1 left, 2 right

  function screenPoint(e) {
    const r = canvas.getBoundingClientRect();
    const fx = (e.clientX - r.left) / r.width * canvas.width;
    const fy = (e.clientY - r.top) / r.height * canvas.height;
    const x = Math.min(canvas.width - 1, Math.max(0, Math.floor(fx)));
    const y = Math.min(canvas.height - 1, Math.max(0, Math.floor(fy)));
    const inside = fx >= 0 && fy >= 0 && fx < canvas.width && fy < canvas.height;
    return { x: x, y: y, inside: inside };
  }

  // A second button pressed while the first is down comes as a pointermove with other buttons,
  // so every event compares the buttons with those seen before.
  function buttons(e) {
    const p = screenPoint(e);
    const now = e.buttons & 3;
    for (const [bit, code] of [[1, 0], [2, 2]]) {
      if ((held & bit) !== (now & bit)) push(kButton, p.x, p.y, code * 2 + ((now & bit) ? 1 : 0));
    }
    held = now;
  }

  canvas.addEventListener('pointermove', function (e) {
    const p = screenPoint(e);
    push(kMoved, p.x, p.y, p.inside ? 1 : 0);
    if ((e.buttons & 3) !== held) buttons(e);
  });
  canvas.addEventListener('pointerdown', function (e) {
    e.preventDefault();
    canvas.focus();
    canvas.setPointerCapture(e.pointerId);
    startAudio();
    const p = screenPoint(e);
    push(kMoved, p.x, p.y, p.inside ? 1 : 0);
    buttons(e);
  });
  canvas.addEventListener('pointerup', function (e) {
    e.preventDefault();
    buttons(e);
  });
  canvas.addEventListener('pointercancel', function (e) { buttons(e); });
  canvas.addEventListener('pointerleave', function () {
    if (held === 0) push(kLeft, 0, 0, 0);
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // ---- the keyboard ----

  // The program's codes of the keys that type no text (src/platform/backend.h): those above 255
  // can be taken for no typed character. F11 and F12 stay the browser's.
  const controls = {
    Enter: 13, Escape: 27, Backspace: 8,
    ArrowUp: 0x100, ArrowDown: 0x101, ArrowLeft: 0x102, ArrowRight: 0x103
  };
  for (let n = 1; n <= 10; n++) controls['F' + n] = 0x10f + n;
  const kShiftEnter = 0x104, kCtrlEnter = 0x105;
  document.addEventListener('keydown', function (e) {
    // Of the keys with Ctrl only Ctrl+Enter is the game's: the others are the browser's.
    if (e.metaKey || e.altKey || (e.ctrlKey && e.key !== 'Enter')) return;
    // The page's own controls keep their keys (Enter and Space open the files panel and press
    // its buttons); the game gets those typed on the picture or on nothing in particular.
    if (e.target && e.target.closest && e.target.closest('button, a, summary, input, textarea')) return;
    if (e.key === 'Enter' && (e.ctrlKey || e.shiftKey)) {
      push(kControl, e.ctrlKey ? kCtrlEnter : kShiftEnter, 0, 0);
    } else if (e.key in controls) {
      push(kControl, controls[e.key], 0, 0);
    } else if ([...e.key].length === 1) {
      push(kCharacter, e.key.codePointAt(0), 0, 0);
    } else {
      return;
    }
    e.preventDefault();
  });

  // ---- the beep ----

  let audio = null;
  function startAudio() {
    if (!audio && window.AudioContext) audio = new AudioContext();
    if (audio && audio.state === 'suspended') audio.resume();
  }

  // The PC speaker's beep: 800 Hz, a quarter of a second, with short ramps so that it does not
  // click.
  function beep() {
    if (!audio) return;
    const t = audio.currentTime;
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = 800;
    level.gain.setValueAtTime(0, t);
    level.gain.linearRampToValueAtTime(0.15, t + 0.005);
    level.gain.setValueAtTime(0.15, t + 0.245);
    level.gain.linearRampToValueAtTime(0, t + 0.25);
    tone.connect(level).connect(audio.destination);
    tone.start(t);
    tone.stop(t + 0.26);
  }

  // ---- the game's files ----

  // IndexedDB keeps each file under its path, as IDBFS writes it. Every tab of the game has a
  // copy of the directory in memory; a tab writes back only the files it wrote, renamed or
  // removed since its last write, and tells the other tabs, which read those files anew. So a
  // tab never removes or overwrites a file that another one saved (IDBFS's own syncfs would
  // make the storage its whole copy).
  let keeping = false;       // the storage works: false without IndexedDB, or when it failed
  const changed = new Set(); // paths written here since the last write to the storage
  let applying = false;      // a file is being taken from another tab: nothing to write back
  let syncing = false, again = false;
  const tabs = window.BroadcastChannel ? new BroadcastChannel('quorvinta-files') : null;

  function nameOf(path) { return path.slice(home.length + 1); }

  function mark(path) {
    if (applying || typeof path !== 'string') return;
    const full = PATH.normalize(path.charAt(0) === '/' ? path : FS.cwd() + '/' + path);
    if (full.startsWith(home + '/')) changed.add(full);
  }

  function sayNotKept(why) {
    keeping = false;
    document.getElementById('keeping').textContent =
        'This browser keeps no files for this page (' + why + '): the game plays, but what it ' +
        'saves is lost when the page closes. Download the files you want to keep.';
  }

  // Writes the files changed here to IndexedDB; a request during a write makes one more.
  function save() {
    if (!keeping || changed.size === 0) {
      listFiles();
      return;
    }
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    const paths = Array.from(changed);
    changed.clear();
    const failed = new Set();
    const finish = function (err) {
      syncing = false;
      if (err) {
        console.warn('quorvinta: ' + paths.map(nameOf).join(', ') + ' could not be kept', err);
        paths.forEach(function (p) { changed.add(p); });  // tried again with the next change
      } else {
        failed.forEach(function (p) { changed.add(p); });
        if (tabs) tabs.postMessage(paths.filter(function (p) { return !failed.has(p); }));
      }
      if (again) {
        again = false;
        save();
      } else {
        listFiles();
      }
    };
    IDBFS.getDB(home, function (err, db) {
      if (err) return finish(err);
      let store;
      try {
        const transaction = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        transaction.oncomplete = function () { finish(null); };
        transaction.onabort = function () { finish(transaction.error || 'aborted'); };
        store = transaction.objectStore(IDBFS.DB_STORE_NAME);
      } catch (e) {
        return finish(e);
      }
      for (const path of paths) {
        const done = function (err) {
          if (!err) return;
          failed.add(path);
          console.warn('quorvinta: ' + nameOf(path) + ' could not be kept', err);
        };
        IDBFS.loadLocalEntry(path, function (err, entry) {
          // A file no longer here was removed, or renamed to another name.
          if (err) {
            IDBFS.removeRemoteEntry(store, path, done);
          } else if (FS.isFile(entry.mode)) {
            IDBFS.storeRemoteEntry(store, path, entry, done);
          }
        });
      }
    });
  }

  // Another tab kept these paths: this tab's copies become the stored ones, but for those it
  // has changed itself and not yet written.
  function takeFromOtherTab(paths) {
    if (!keeping) return;
    IDBFS.getDB(home, function (err, db) {
      if (err) return;
      const store = db.transaction([IDBFS.DB_STORE_NAME], 'readonly')
                        .objectStore(IDBFS.DB_STORE_NAME);
      let left = paths.length;
      for (const path of paths) {
        IDBFS.loadRemoteEntry(store, path, function (err, entry) {
          if (!err && !changed.has(path)) {
            applying = true;
            const told = function (err) {
              if (err && err.errno !== 44) {  // ENOENT: removed here too
                console.warn('quorvinta: ' + nameOf(path) + ' could not be read anew', err);
              }
            };
            if (entry) {
              IDBFS.storeLocalEntry(path, entry, told);
            } else {
              IDBFS.removeLocalEntry(path, told);
            }
            applying = false;
          }
          if (--left === 0) listFiles();
        });
      }
    });
  }
  if (tabs) tabs.onmessage = function (e) { takeFromOtherTab(e.data); };

  // Every write of the program ends in a close, a rename or a removal: each is followed by a
  // write to the storage, so that a reload finds what the game saved.
  function watchFiles() {
    const close = FS.close, rename = FS.rename, unlink = FS.unlink;
    FS.close = function (stream) {
      const wrote = stream && (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
      const result = close.apply(FS, arguments);
      if (wrote && !applying) {
        mark(stream.path);
        save();
      }
      return result;
    };
    FS.rename = function (from, to) {
      const result = rename.apply(FS, arguments);
      if (!applying) {
        mark(from);
        mark(to);
        save();
      }
      return result;
    };
    FS.unlink = function (path) {
      const result = unlink.apply(FS, arguments);
      if (!applying) {
        mark(path);
        save();
      }
      return result;
    };
  }

  function fileNames() {
    try {
      return FS.readdir(home).filter(function (name) {
        return name !== '.' && name !== '..' && FS.isFile(FS.stat(home + '/' + name).mode);
      }).sort();
    } catch (e) {
      return [];
    }
  }

  function download(name) {
    let bytes;
    try {
      bytes = FS.readFile(home + '/' + name);
    } catch (e) {
      console.warn('quorvinta: ' + name + ' could not be read for the download', e);
      return;
    }
    const blob = new Blob([bytes], { type: 'application/octet-stream' });
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    a.click();
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
  }

  function listFiles() {
    const list = document.getElementById('file-list');
    list.textContent = '';
    const names = fileNames();
    for (const name of names) {
      const item = document.createElement('li');
      const link = document.createElement('a');
      link.href = '#';
      link.textContent = name;
      link.addEventListener('click', function (e) {
        e.preventDefault();
        download(name);
      });
      item.appendChild(link);
      item.append(' (' + FS.stat(home + '/' + name).size + ' bytes)');
      list.appendChild(item);
    }
    if (names.length === 0) list.textContent = 'none yet';
  }

  document.getElementById('download-all').addEventListener('click', function () {
    fileNames().forEach(function (name, i) { setTimeout(function () { download(name); }, i * 300); });
  });

  const upload = document.getElementById('upload');
  document.getElementById('upload-button').addEventListener('click', function () {
    upload.click();
  });
  upload.addEventListener('change', async function (e) {
    for (const file of e.target.files) {
      // The game opens bare names in its own directory: a name is taken as it ends.
      const name = file.name.split(/[\\/]/).pop();
      if (!name || name === '.' || name === '..') continue;
      try {
        FS.writeFile(home + '/' + name, new Uint8Array(await file.arrayBuffer()));
      } catch (err) {
        console.warn('quorvinta: ' + name + ' could not be uploaded', err);
      }
    }
    e.target.value = '';
    save();
  });

  // ---- remote play ----

  // The broker of remote play: ?broker=ws://... names it; ?remote, or a link that joins a game
  // (?join=CODE), takes the one beside this page, at the WebSocket port of the broker's
  // configuration (dist/mosquitto). Without any of them the game plays on one mouse, as ever.
  const ownBroker = (location.protocol === 'https:' ? 'wss://' : 'ws://') +
                    (location.hostname || '127.0.0.1') + ':9001';
  const remote = {
    broker: params.get('broker') ||
            (params.has('remote') || params.has('join') || params.has('code') ? ownBroker : ''),
    join: params.get('join') || '',
    code: params.get('code') || '',
  };

  // What the program waits for: the other side of a remote game (true), or this side's player;
  // and how often it went from the first to the second (the tests wait for the other side so).
  let peerAwaited = false;
  let peerTurnsEnded = 0;

  // The connection to the broker through MQTT.js (mqtt.min.js, served beside this page). The
  // program asks for one attempt at a time and reads what came of it from the connection's
  // queue: src/platform/web/web_broker_connection.cc keeps the state and the backoff.
  const kConnected = 1, kRefused = 2, kLost = 3, kSubscribed = 4, kMessage = 5;
  const broker = (function () {
    let last = 0;
    let current = null;
    let connections = 0;  // made so far, for the tests
    const of = (handle) => (current && current.handle === handle ? current : null);
    const queue = function (c, e) {
      c.events.push(e);
      wakeUp();
    };
    // An old client is ended without a word to the program; its late errors go nowhere.
    const drop = function (client, force) {
      client.removeAllListeners();
      client.on('error', function () {});
      client.end(force);
    };
    return {
      open: function (url, willTopic, willPayload, keepAlive) {
        if (!window.mqtt) return 0;
        if (current) this.close(current.handle);
        current = { handle: ++last, url: url, willTopic: willTopic, willPayload: willPayload,
                    keepAlive: keepAlive, client: null, events: [] };
        return current.handle;
      },
      attempt: function (handle) {
        const c = of(handle);
        if (!c) return;
        if (c.client) drop(c.client, true);
        c.client = null;
        const options = { keepalive: c.keepAlive, clean: true, reconnectPeriod: 0,
                          connectTimeout: 10000, protocolVersion: 4, resubscribe: false };
        if (c.willTopic) {
          options.will = { topic: c.willTopic, payload: c.willPayload, qos: 1, retain: false };
        }
        let client;
        try {
          client = mqtt.connect(c.url, options);
        } catch (e) {
          queue(c, { kind: kLost, text: String((e && e.message) || e) });
          return;
        }
        c.client = client;
        let reason = '';
        let refused = false;
        client.on('connect', function () {
          connections++;
          queue(c, { kind: kConnected });
        });
        client.on('error', function (e) {
          // A CONNACK's refusal: a bad protocol, client id, login or a broker's own no.
          if (e && typeof e.code === 'number' && e.code >= 1 && e.code <= 5) {
            refused = true;
            queue(c, { kind: kRefused, text: e.message || 'refused' });
          } else {
            reason = (e && e.message) || 'failed';
          }
        });
        client.on('close', function () {
          if (c.client !== client) return;
          c.client = null;
          drop(client, true);
          if (!refused) queue(c, { kind: kLost, text: reason || 'closed' });
        });
        client.on('message', function (topic, payload, packet) {
          queue(c, { kind: kMessage, text: topic, payload: new Uint8Array(payload),
                     retain: !!(packet && packet.retain) });
        });
      },
      subscribe: function (handle, topic) {
        const c = of(handle);
        if (!c || !c.client) return;
        const client = c.client;
        client.subscribe(topic, { qos: 1 }, function () {
          if (c.client === client) queue(c, { kind: kSubscribed });
        });
      },
      publish: function (handle, topic, text, retain) {
        const c = of(handle);
        if (!c || !c.client) return false;
        c.client.publish(topic, text, { qos: 1, retain: retain });
        return true;
      },
      close: function (handle) {
        const c = of(handle);
        if (!c) return;
        // The DISCONNECT, after what was published: the broker sends no last will.
        if (c.client) drop(c.client, false);
        current = null;
      },
      peek: function (handle) {
        const c = of(handle);
        return c && c.events.length > 0 ? c.events[0] : null;
      },
      pop: function (handle) {
        const c = of(handle);
        if (c) c.events.shift();
      },
      connections: function () { return connections; },
    };
  })();

  // The code of the game this page hosts, until the other side has joined: the link that joins
  // it, to send to the other player. The page's own address takes the code as well (?code=), so
  // that a reload hosts under it again and resumes the game.
  function showGameCode(code) {
    const box = document.getElementById('remote');
    box.textContent = '';
    if (!code) return;
    const own = new URL(location.href);
    if (own.searchParams.get('code') !== code) {
      own.searchParams.set('code', code);
      history.replaceState(null, '', own.href);
    }
    const link = new URL(location.pathname, location.href);
    link.searchParams.set('join', code);
    if (remote.broker !== ownBroker) link.searchParams.set('broker', remote.broker);
    box.append('Game code ' + code + '. The other player joins with this link: ');
    const a = document.createElement('a');
    a.id = 'join-link';
    a.href = link.href;
    a.textContent = link.href;
    a.target = '_blank';
    a.rel = 'noopener';
    box.appendChild(a);
    if (navigator.clipboard) {
      const copy = document.createElement('button');
      copy.type = 'button';
      copy.textContent = 'Copy the link';
      copy.addEventListener('click', function () {
        navigator.clipboard.writeText(link.href).then(function () {
          copy.textContent = 'Copied';
        }, function () {});
        canvas.focus();
      });
      box.append(' ');
      box.appendChild(copy);
    }
  }

  // ---- the page ----

  document.getElementById('fullscreen').addEventListener('click', function (e) {
    e.currentTarget.blur();
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen();
    }
    canvas.focus();
  });
  document.getElementById('again').addEventListener('click', function () { location.reload(); });

  // The address may ask for the screen modes the display offers ("?display=9" for 640x350
  // only) and give the game's command line ("?args=x": any word skips the help window).
  const offered = (params.get('display') || '12 9').split(/[\s,]+/);
  const lines = [];

  // A program that cannot start says so on the page, not only in the console.
  let failed = false, started = false;
  function fail(text, detail) {
    if (failed) return;
    failed = true;
    const box = document.getElementById('failure');
    box.textContent = text;
    box.style.display = 'flex';
    console.error('quorvinta: ' + text, detail === undefined ? '' : detail);
  }

  window.Module = {
    canvas: canvas,
    preRun: [function () {
      FS.mkdir(home);
      watchFiles();
      if (!window.indexedDB) {
        FS.chdir(home);
        sayNotKept('it has no IndexedDB');
        listFiles();
        return;
      }
      FS.mount(IDBFS, {}, home);
      FS.chdir(home);
      addRunDependency('quorvinta-files');
      FS.syncfs(true, function (err) {
        if (err) {
          console.warn('quorvinta: the kept files could not be read', err);
          sayNotKept('its storage failed');
        } else {
          keeping = true;
        }
        listFiles();
        removeRunDependency('quorvinta-files');
      });
    }],
    // What the program writes to the text screen, the last lines of it kept for a look.
    print: function (text) {
      console.log(text);
      lines.push(text);
      if (lines.length > 100) lines.shift();
    },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () { started = true; },
    // Before the start: quorvinta.wasm missing, damaged or refused.
    onAbort: function (what) {
      fail(started ? 'Quorvinta stopped on an error. Reload the page to play again.'
                   : 'Quorvinta could not start: its program, quorvinta.wasm, could not be ' +
                     'loaded. Reload the page to try again.', what);
    },
    qv: {
      events: events,
      lines: lines,
      sleep: sleep,
      present: present,
      beep: beep,
      offersMode: function (mode) { return offered.indexOf(String(mode)) >= 0; },
      commandLine: function () { return params.get('args') || ''; },
      ended: function () { document.getElementById('notice').style.display = 'flex'; },
      firstPictureMs: function () { return firstPicture; },
      idle: function () { return idle; },
      remote: function () { return remote; },
      broker: broker,
      peerAwaited: function (awaited) {
        if (peerAwaited && !awaited) peerTurnsEnded++;
        peerAwaited = awaited;
      },
      awaitsPeer: function () { return peerAwaited; },
      peerTurnsEnded: function () { return peerTurnsEnded; },
      gameCode: showGameCode,
    },
  };
  layout();
  canvas.focus();

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('Quorvinta cannot run in this browser: it needs WebAssembly, which the browser does ' +
         'not offer (or has turned off).');
    return;
  }
  // MQTT.js comes first where remote play is asked for, from this page's own site.
  const load = function (src, then) {
    const script = document.createElement('script');
    script.src = src;
    script.async = true;
    script.onload = then;
    script.onerror = function () {
      fail('Quorvinta could not start: its program, ' + src + ', could not be loaded. Reload ' +
           'the page to try again.');
    };
    document.body.appendChild(script);
  };
  const start = function () { load('quorvinta.js', null); };
  if (remote.broker) {
    load('mqtt.min.js', start);
  } else {
    start();
  }
})();
